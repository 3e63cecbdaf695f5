/*
 * Writes one output's moved points back into an outputs file's text and keeps every other line as
 * read. with_points splits the text into lines and builds the new corners or mesh lines with
 * coordinate_text. It then copies the lines back, either swapping in a range or inserting after
 * one. It relies on the line numbers stored in the OutputSpec still matching `text`.
 */
#include "output/outputs_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quild::output {

namespace {

// A final newline ends the last line and does not start an empty one, so "a\nb\n" gives two lines;
// with_points ends every line with a newline.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string_view indent_of(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
    return line.substr(0, n);
}

std::string point_text(const Point& p) {
    return coordinate_text(p.x) + " " + coordinate_text(p.y);
}

// Points are separated by two spaces, and a kept comment follows the last point after two spaces.
std::string corners_text(std::string_view indent, const OutputSpec& outspec,
                         std::string_view comment) {
    std::string line(indent);
    line += "corners ";
    for (size_t i = 0; i < outspec.corners.size(); ++i)
        line += (i == 0 ? "" : "  ") + point_text(outspec.corners[i]);
    if (!comment.empty()) line += "  " + std::string(comment);
    return line;
}

}  // namespace

std::string coordinate_text(double value) {
    char text[48];
    const double whole = std::round(value);
    // Values within 0.005 of a whole number print without a point, and a rounded zero prints as 0,
    // never -0. Other values print "12.50", then drop trailing zeros to "12.5".
    if (std::fabs(value - whole) < 0.005) {
        std::snprintf(text, sizeof text, "%.0f", whole == 0 ? 0.0 : whole);
        return text;
    }
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    return s;
}

std::string with_points(std::string_view text, const OutputSpec& outspec) {
    const std::vector<std::string_view> lines = lines_of(text);
    // Lines are numbered from 1; `replace` holds what takes the place of the
    // lines first..last, `after` what goes in after line `after_line`.
    int32_t first = 0, last = -1, after_line = 0;
    std::vector<std::string> replace;
    // The existing corners line is replaced in place and keeps its indent and everything from its
    // '#' on.
    if (outspec.warp == Warp::Corners && outspec.corners_line > 0 &&
        size_t(outspec.corners_line) <= lines.size()) {
        const std::string_view old = lines[size_t(outspec.corners_line - 1)];
        const size_t hash = old.find('#');
        const std::string_view comment = hash == std::string_view::npos ? "" : old.substr(hash);
        first = last = outspec.corners_line;
        replace.push_back(corners_text(indent_of(old), outspec, comment));
    } else if (outspec.warp == Warp::Corners) {
        after_line = std::min<int32_t>(outspec.last_line, int32_t(lines.size()));
        const bool inner = outspec.last_line > outspec.line && after_line > 0;
        std::string indent = inner ? std::string(indent_of(lines[size_t(after_line - 1)])) : "  ";
        replace.push_back(corners_text(indent, outspec, ""));
    } else if (outspec.warp == Warp::Mesh && outspec.mesh_line > 0 &&
               size_t(outspec.mesh_last_line) <= lines.size()) {
        const std::string indent =
            std::string(indent_of(lines[size_t(outspec.mesh_line - 1)])) + "  ";
        first = outspec.mesh_line + 1;
        last = outspec.mesh_last_line;
        for (int32_t row = 0; row < outspec.mesh_rows; ++row) {
            std::string line = indent;
            for (int32_t column = 0; column < outspec.mesh_columns; ++column) {
                if (column > 0) line += "  ";
                // Points are row by row: with 3 columns, row 1 column 2 is point 5.
                line += point_text(outspec.mesh[size_t(row * outspec.mesh_columns + column)]);
            }
            replace.push_back(line);
        }
    }
    std::string out;
    out.reserve(text.size() + 64);
    // When first is 0 and last is -1, every line is kept, and the insertion after after_line
    // applies only when nothing is replaced.
    for (int32_t n = 1; n <= int32_t(lines.size()); ++n) {
        if (n == first) {
            for (const std::string& line : replace) out.append(line).push_back('\n');
        }
        if (n < first || n > last) out.append(lines[size_t(n - 1)]).push_back('\n');
        if (n == after_line && first == 0) {
            for (const std::string& line : replace) out.append(line).push_back('\n');
        }
    }
    return out;
}

}  // namespace quild::output
