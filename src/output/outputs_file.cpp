/*
 * Parses an outputs file line by line into an OutputsFile, collecting every problem as "file:line:
 * text" instead of stopping at the first. read_outputs cuts each line into words and routes it: a
 * word that starts like a number goes to the mesh points, "output" starts a block, and any other
 * word is a setting of the current block. A Reader carries the state across lines: the block being
 * filled, the line each setting was first given on, and how many mesh points are still due. Each
 * block is checked as a whole when the next one starts or the text ends, and check_monitors then
 * checks across blocks.
 */
#include "output/outputs_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/frame.h"
#include "output/homography.h"

namespace quild::output {

namespace {

constexpr size_t kMaxName = 31;
// good_point refuses any coordinate whose absolute value is above this, on either axis.
constexpr double kMaxCoordinate = 100000.0;
constexpr int32_t kMaxDisplay = 63;
constexpr int32_t kMaxLift = 128;

// Everything from the first '#' on is dropped, and words split on spaces, tabs and carriage
// returns, so CRLF text reads like LF text; a blank or comment-only line gives no words.
std::vector<std::string_view> words_of(std::string_view line) {
    const size_t comment = line.find('#');
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
            ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// strtod on a terminated copy: not every standard library (the web
// build's) has from_chars for floating point.
bool read_double(std::string_view text, double& out) {
    char copy[64];
    // Empty texts and texts of 64 characters or more are refused rather than cut, which leaves
    // room for the terminator.
    if (text.empty() || text.size() >= sizeof copy) return false;
    text.copy(copy, text.size());
    copy[text.size()] = '\0';
    char* end = nullptr;
    const double value = std::strtod(copy, &end);
    // The whole word must be used, so "1.5x" fails; infinities and NaN, which strtod accepts, are
    // refused as well.
    if (end != copy + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool read_int(std::string_view text, int32_t& out, int32_t low, int32_t high) {
    int32_t value = 0;
    // from_chars takes no leading '+' or blanks, and a value beyond int32 gives an error code, so
    // both fail here just like trailing characters.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

bool read_size(std::string_view text, int32_t& width, int32_t& height) {
    // Splits at the first lowercase 'x': "1920x1080" gives 1920 and 1080, while "1920X1080" finds
    // no 'x' and fails.
    const size_t x = text.find('x');
    return x != std::string_view::npos &&
           read_int(text.substr(0, x), width, kMinOutputSide, kMaxOutputSide) &&
           read_int(text.substr(x + 1), height, kMinOutputSide, kMaxOutputSide);
}

bool good_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxName) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    });
}

bool good_point(const Point& p) {
    return std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate;
}

// The settings of an output block, each of which may be given once.
enum Setting : uint8_t { kDisplay, kRegion, kCorners, kMesh, kBlack, kSampling, kOverlay, kCount };
// Indexed by Setting, so this order must match the enum; setting() turns a word into its index by
// scanning this table.
constexpr const char* kSettingNames[kCount] = {"display", "region",   "corners", "mesh",
                                               "black",   "sampling", "overlay"};

// outspec points into out.outputs; begin_output clears it through end_output before each
// emplace_back and then points it at the new back, so it never outlives a reallocation.
struct Reader {
    const std::string& file;
    OutputsFile& out;
    std::vector<std::string>& problems;
    int32_t line = 0;
    OutputSpec* outspec = nullptr;
    // Zero means not given yet; line numbers start at 1, so 0 is free as that mark.
    int32_t seen[kCount] = {};   // line of each setting in the current block
    int32_t blend_seen[4] = {};  // line of each side's soft edge
    size_t mesh_wanted = 0;      // mesh points still to come

    void problem(int32_t at, const std::string& text) {
        problems.push_back(file + ":" + std::to_string(at) + ": " + text);
    }
    void problem(const std::string& text) { problem(line, text); }

    void begin_output(const std::vector<std::string_view>& w);
    void setting(const std::vector<std::string_view>& w);
    void mesh_points(const std::vector<std::string_view>& w);
    void close_mesh();
    void end_output();
    void display(const std::vector<std::string_view>& w);
    void region(const std::vector<std::string_view>& w);
    void corners(const std::vector<std::string_view>& w);
    void mesh(const std::vector<std::string_view>& w);
    void blend(const std::vector<std::string_view>& w);
    void black(const std::vector<std::string_view>& w);
    void choice(const std::vector<std::string_view>& w);
};

// The previous block is closed first. A bad name leaves outspec null, so the lines of that block
// are skipped, and they are reported only while no output exists yet.
void Reader::begin_output(const std::vector<std::string_view>& w) {
    end_output();
    if (w.size() != 2 || !good_name(w[1])) {
        problem("write output NAME: a name of letters, digits, - _ or ., at most 31");
        outspec = nullptr;
        return;
    }
    const std::string name(w[1]);
    // A repeated name is reported, but its block is still added, so find_output keeps returning
    // the first one.
    if (const int32_t at = find_output(out, name); at >= 0) {
        problem("output " + name + " is named twice (first on line " +
                std::to_string(out.outputs[size_t(at)].line) + ")");
    }
    out.outputs.emplace_back();
    outspec = &out.outputs.back();
    outspec->name = name;
    outspec->line = line;
    outspec->last_line = line;
    std::fill(std::begin(seen), std::end(seen), 0);
    std::fill(std::begin(blend_seen), std::end(blend_seen), 0);
}

void Reader::display(const std::vector<std::string_view>& w) {
    // display N window WxH | display N fullscreen [WxH]
    const bool window = w.size() == 4 && w[2] == "window";
    const bool full = (w.size() == 3 || w.size() == 4) && w[2] == "fullscreen";
    // The size checks come first and short-circuit, so w[1] and w[2] are only read when the line
    // has enough words.
    if ((!window && !full) || !read_int(w[1], outspec->display, 0, kMaxDisplay)) {
        problem(
            "write display N window WxH, or display N fullscreen [WxH] (N: the monitor, from 0)");
        return;
    }
    outspec->fullscreen = full;
    // Both sides reset first, so a plain "fullscreen" keeps 0 x 0, the monitor's own size.
    outspec->width = outspec->height = 0;
    if (w.size() == 4 && !read_size(w[3], outspec->width, outspec->height)) {
        problem("the size " + std::string(w[3]) + " is not WxH with sides of 16 to 8192");
    }
}

void Reader::region(const std::vector<std::string_view>& w) {
    Region r;
    // Any whole numbers read, so that one past the picture is named as such.
    constexpr int32_t kFar = 1 << 20;
    if (w.size() != 5 || !read_int(w[1], r.x, 0, kFar) || !read_int(w[2], r.y, 0, kFar) ||
        !read_int(w[3], r.width, 1, kFar) || !read_int(w[4], r.height, 1, kFar)) {
        problem("write region X Y WIDTH HEIGHT in picture pixels (the picture is 640 x 480)");
        return;
    }
    // Both parts are capped at 1 << 20, so these sums cannot overflow; a refused region leaves the
    // default one in place.
    if (r.x + r.width > kFrameWidth || r.y + r.height > kFrameHeight) {
        problem("the region reaches past the 640 x 480 picture (to " +
                std::to_string(r.x + r.width) + ", " + std::to_string(r.y + r.height) + ")");
        return;
    }
    outspec->region = r;
}

void Reader::corners(const std::vector<std::string_view>& w) {
    if (w.size() != 9) {
        problem("corners takes 8 numbers (x y of four corners, clockwise from the top left), not " +
                std::to_string(w.size() - 1));
        return;
    }
    // warp becomes Corners only after all four corners have read; a failure leaves the earlier
    // corners written but the warp unchanged.
    for (int i = 0; i < 4; ++i) {
        Point& p = outspec->corners[size_t(i)];
        if (!read_double(w[size_t(1 + 2 * i)], p.x) || !read_double(w[size_t(2 + 2 * i)], p.y) ||
            !good_point(p)) {
            problem("corner " + std::to_string(i + 1) + " is not two numbers within 100000");
            return;
        }
    }
    outspec->warp = Warp::Corners;
    outspec->corners_line = line;
}

void Reader::mesh(const std::vector<std::string_view>& w) {
    if (w.size() != 3 || !read_int(w[1], outspec->mesh_columns, kMinMeshSide, kMaxMeshSide) ||
        !read_int(w[2], outspec->mesh_rows, kMinMeshSide, kMaxMeshSide)) {
        problem("write mesh COLUMNS ROWS (2 to 33 points each way), then the points' x y");
        // Zeroed sizes and an unchanged warp mean that the point lines that follow are reported as
        // numbers without a mesh line.
        outspec->mesh_columns = outspec->mesh_rows = 0;
        return;
    }
    outspec->warp = Warp::Mesh;
    outspec->mesh_line = outspec->mesh_last_line = line;
    outspec->mesh.clear();
    // At most 33 x 33 = 1089 points, which mesh_points counts down.
    mesh_wanted = size_t(outspec->mesh_columns) * size_t(outspec->mesh_rows);
    outspec->mesh.reserve(mesh_wanted);
}

// Points may spread over any number of lines, and each pair fills the next point in row order
// until mesh_wanted reaches 0.
void Reader::mesh_points(const std::vector<std::string_view>& w) {
    if (outspec == nullptr || mesh_wanted == 0) {
        problem("numbers without a mesh line before them");
        return;
    }
    // An odd count is reported, the unpaired last number is ignored, and the pairs before it are
    // still read.
    if (w.size() % 2 != 0) {
        problem("mesh points come as x y pairs; this line has " + std::to_string(w.size()) +
                " numbers");
    }
    for (size_t i = 0; i + 1 < w.size(); i += 2) {
        Point p;
        if (!read_double(w[i], p.x) || !read_double(w[i + 1], p.y) || !good_point(p)) {
            problem("mesh point " + std::to_string(outspec->mesh.size() + 1) +
                    " is not two numbers within 100000");
            // With mesh_wanted at 0, close_mesh leaves the warp at Mesh, so the short point list
            // is caught later by the count check in points_usable.
            mesh_wanted = 0;
            return;
        }
        // Checked after the pair is read, so a surplus point is reported once and the rest of the
        // line is dropped.
        if (mesh_wanted == 0) {
            problem("more mesh points than " + std::to_string(outspec->mesh_columns) + " x " +
                    std::to_string(outspec->mesh_rows));
            return;
        }
        outspec->mesh.push_back(p);
        --mesh_wanted;
    }
    outspec->mesh_last_line = line;
}

void Reader::blend(const std::vector<std::string_view>& w) {
    int32_t side = -1;
    for (int32_t s = 0; s < 4; ++s)
        if (w.size() > 1 && w[1] == kSideNames[s]) side = s;
    double width = 0;
    double gamma = 2.2;
    const bool shape_ok = (w.size() == 3 || (w.size() == 5 && w[3] == "gamma")) && side >= 0 &&
                          read_double(w[2], width) && (w.size() == 3 || read_double(w[4], gamma));
    if (!shape_ok) {
        problem("write blend left|right|top|bottom WIDTH [gamma G] (WIDTH in picture pixels)");
        return;
    }
    if (blend_seen[side] != 0) {
        problem("blend " + std::string(kSideNames[side]) + " is given twice (first on line " +
                std::to_string(blend_seen[side]) + ")");
        return;
    }
    // The side is marked before its values are range-checked, so "blend left 0" followed by "blend
    // left 20" reports the second line as given twice.
    blend_seen[side] = line;
    if (!(width > 0) || !(gamma >= 0.5 && gamma <= 5.0)) {
        problem("a soft edge needs a width above 0 and a gamma of 0.5 to 5");
        return;
    }
    outspec->blend[size_t(side)] = {float(width), float(gamma)};
}

void Reader::black(const std::vector<std::string_view>& w) {
    int32_t level = 0;
    if (w.size() != 2 || !read_int(w[1], level, 0, kMaxLift)) {
        problem("write black LEVEL: how much black is lifted outside the soft edges, 0 to 128");
        return;
    }
    outspec->black = uint8_t(level);
}

// sampling nearest|bilinear, overlay on|off
void Reader::choice(const std::vector<std::string_view>& w) {
    // Reached only through setting()'s default case, so w[0] is either "sampling" or "overlay".
    const bool sampling = w[0] == "sampling";
    const char* a = sampling ? "nearest" : "on";
    const char* b = sampling ? "bilinear" : "off";
    if (w.size() != 2 || (w[1] != a && w[1] != b)) {
        problem("write " + std::string(w[0]) + " " + a + " or " + std::string(w[0]) + " " + b);
        return;
    }
    if (sampling) {
        outspec->sampling = w[1] == a ? Sampling::Nearest : Sampling::Bilinear;
    } else {
        outspec->overlay = w[1] == a;
    }
}

void Reader::setting(const std::vector<std::string_view>& w) {
    // blend goes first because it may be given once per side, which the one-per-setting seen table
    // cannot track.
    if (w[0] == "blend") {
        blend(w);
        return;
    }
    int32_t which = -1;
    for (int32_t s = 0; s < kCount; ++s)
        if (w[0] == kSettingNames[s]) which = s;
    if (which < 0) {
        problem("unknown setting \"" + std::string(w[0]) +
                "\"; an output has display, region, corners, mesh, blend, black, sampling and "
                "overlay");
        return;
    }
    if (seen[which] != 0) {
        problem(std::string(kSettingNames[which]) + " is given twice for output " + outspec->name +
                " (first on line " + std::to_string(seen[which]) + ")");
        return;
    }
    // A line that its handler later refuses still counts as given, so a corrected repeat is
    // reported as given twice.
    seen[which] = line;
    // The second of corners and mesh is refused while the first one keeps its effect.
    if ((which == kCorners && seen[kMesh] != 0) || (which == kMesh && seen[kCorners] != 0)) {
        problem("output " + outspec->name + " has corners and a mesh: give one of them");
        return;
    }
    switch (which) {
        case kDisplay:
            display(w);
            break;
        case kRegion:
            region(w);
            break;
        case kCorners:
            corners(w);
            break;
        case kMesh:
            mesh(w);
            break;
        case kBlack:
            black(w);
            break;
        default:
            choice(w);
            break;
    }
}

// A mesh whose points stop short is refused; the block goes on.
void Reader::close_mesh() {
    // Falling back to Fit keeps end_output from checking an unfinished mesh, and the block's other
    // settings stay.
    if (outspec->warp == Warp::Mesh && mesh_wanted != 0) {
        problem(outspec->mesh_line, "mesh " + std::to_string(outspec->mesh_columns) + " " +
                                        std::to_string(outspec->mesh_rows) + " needs " +
                                        std::to_string(outspec->mesh_columns * outspec->mesh_rows) +
                                        " points; " + std::to_string(outspec->mesh.size()) +
                                        " given");
        outspec->warp = Warp::Fit;
    }
    mesh_wanted = 0;
}

void Reader::end_output() {
    if (outspec == nullptr) return;
    close_mesh();
    std::string reason;
    // The line of the corners or mesh setting, so a bad shape is reported where its points are.
    const int32_t where = outspec->warp == Warp::Mesh ? outspec->mesh_line : outspec->corners_line;
    if (outspec->warp != Warp::Fit && !points_usable(*outspec, reason)) problem(where, reason);
    const Region& r = outspec->region;
    const auto& b = outspec->blend;
    // Example: a region 200 pixels wide with soft edges of 120 on the left and 100 on the right
    // (220) is reported, but both edges are kept.
    if (b[kLeft].width + b[kRight].width > float(r.width) ||
        b[kTop].width + b[kBottom].width > float(r.height)) {
        problem(outspec->line, "output " + outspec->name +
                                   ": its soft edges are wider or higher together than its region");
    }
    outspec = nullptr;
}

// Checks that hold across the outputs.
void check_monitors(Reader& reader) {
    const auto& outputs = reader.out.outputs;
    // Each pair is compared once (j < i), and the later output of the pair is the one reported,
    // naming the earlier.
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (outputs[i].fullscreen && outputs[j].fullscreen &&
                outputs[i].display == outputs[j].display) {
                reader.problem(outputs[i].line, "monitor " + std::to_string(outputs[i].display) +
                                                    " is already full screen for output " +
                                                    outputs[j].name);
            }
        }
    }
    // These are reported at reader.line, the last line read.
    if (outputs.empty()) reader.problem(reader.line, "no output: the file needs an output block");
    if (outputs.size() > size_t(kMaxOutputs)) reader.problem(reader.line, "more than 16 outputs");
}

}  // namespace

// Corners are checked as one quad; a mesh is checked cell by cell, each cell's points taken top
// left, top right, bottom right, bottom left, the same order as corners.
bool points_usable(const OutputSpec& outspec, std::string& reason) {
    if (outspec.warp == Warp::Corners) {
        if (!convex_clockwise(outspec.corners)) {
            reason = "the corners must go round a convex shape clockwise from the top left";
            return false;
        }
        return true;
    }
    if (outspec.warp != Warp::Mesh) return true;
    const int32_t columns = outspec.mesh_columns;
    if (outspec.mesh.size() != size_t(columns) * size_t(outspec.mesh_rows)) {
        reason = "the mesh has the wrong number of points";
        return false;
    }
    for (int32_t row = 0; row + 1 < outspec.mesh_rows; ++row) {
        for (int32_t column = 0; column + 1 < columns; ++column) {
            // Example with 3 columns: the cell at row 1, column 0 has at = 3 and uses points 3, 4,
            // 7 and 6.
            const size_t at = size_t(row) * size_t(columns) + size_t(column);
            const std::array<Point, 4> cell = {outspec.mesh[at], outspec.mesh[at + 1],
                                               outspec.mesh[at + size_t(columns) + 1],
                                               outspec.mesh[at + size_t(columns)]};
            if (!convex_clockwise(cell)) {
                reason = "mesh cell at column " + std::to_string(column + 1) + ", row " +
                         std::to_string(row + 1) +
                         " is folded or twisted (each cell must be convex, its points in order)";
                return false;
            }
        }
    }
    return true;
}

bool read_outputs(std::string_view text, const std::string& file_name, OutputsFile& out,
                  std::vector<std::string>& problems) {
    // out is reset, but problems is only appended to, so the result counts only the problems this
    // call adds.
    out = OutputsFile{};
    const size_t before = problems.size();
    Reader reader{file_name, out, problems};
    size_t at = 0;
    // Using <= lets a final line without a newline be read; the break below stops the loop once
    // the text's end has been used.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        ++reader.line;
        const std::vector<std::string_view> w = words_of(text.substr(at, end - at));
        at = end + 1;
        if (w.empty()) continue;
        const char first = w[0][0];
        // Any word starting like a number goes to the mesh points, even one like "-x", which then
        // fails as a point.
        if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.') {
            reader.mesh_points(w);
        } else if (w[0] == "output") {
            reader.begin_output(w);
        } else if (reader.outspec == nullptr) {
            if (out.outputs.empty()) {
                std::string text(w[0]);
                text += " comes before the first output line (write output NAME first)";
                reader.problem(text);
            }
        } else {
            // A setting word ends the point list: a mesh still short is refused here, so more
            // points after this line count as numbers without a mesh line.
            if (reader.mesh_wanted != 0) reader.close_mesh();
            reader.setting(w);
        }
        // Blank and comment-only lines never reach this, so last_line stops at the block's last
        // line that says something.
        if (reader.outspec != nullptr) reader.outspec->last_line = reader.line;
        if (end == text.size()) break;
    }
    reader.end_output();
    check_monitors(reader);
    // out is filled either way; true means this call added no problem.
    return problems.size() == before;
}

}  // namespace quild::output
