/*
 * Draws mapping mode's overlay into a Canvas in place. Every pixel goes through put, which drops
 * anything off the canvas, so lines and marks may run partly or wholly outside it. draw_line steps
 * along the line once per pixel of its longer axis. draw_handles draws the warp's lines first,
 * then the marks, then the picked mark, then the pointer, so each later layer covers the earlier
 * one.
 */
#include "output/handles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quild::output {

namespace {

constexpr uint32_t kOutline = 0x40D060;
constexpr uint32_t kMark = 0xFFFFFF;
constexpr uint32_t kPicked = 0xFFD040;
constexpr uint32_t kEdge = 0x000000;
constexpr uint32_t kPointer = 0xFF40FF;

// pitch counts pixels, not bytes, so a row starts at y * pitch.
void put(const Canvas& c, int32_t x, int32_t y, uint32_t colour) {
    if (x >= 0 && y >= 0 && x < c.width && y < c.height)
        c.pixels[size_t(y) * size_t(c.pitch) + size_t(x)] = colour;
}

// A square outline of side 2 r + 1 around (x, y), over a black one, so it
// shows on any picture.
void mark(const Canvas& c, Point p, int32_t r, uint32_t colour, bool filled) {
    // Each pixel's ring is its distance in the larger axis. For r = 3 unfilled: ring 4 is black,
    // ring 3 coloured, ring 2 black, and the 3 x 3 centre keeps the picture; filled colours rings
    // 0 to 3.
    const int32_t x = int32_t(std::lround(p.x)), y = int32_t(std::lround(p.y));
    for (int32_t dy = -r - 1; dy <= r + 1; ++dy) {
        for (int32_t dx = -r - 1; dx <= r + 1; ++dx) {
            const int32_t ring = std::max(std::abs(dx), std::abs(dy));
            if (ring == r + 1 || (ring == r - 1 && !filled)) put(c, x + dx, y + dy, kEdge);
            if (ring == r || (filled && ring < r)) put(c, x + dx, y + dy, colour);
        }
    }
}

}  // namespace

void draw_line(const Canvas& canvas, Point a, Point b, uint32_t colour) {
    // Far outside points are brought in along the line: at most a few
    // thousand steps, whatever the points.
    const double limit = 4.0 * std::max(canvas.width, canvas.height) + 16;
    // For a 640 x 480 canvas, limit is 2576. Clipping both ends into [-limit, limit] keeps the
    // longer axis under 5152 pixels, so the loop stays short.
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::max(std::fabs(dx), std::fabs(dy));
    // Under a pixel on both axes: only a's own pixel is set.
    if (length < 1) {
        put(canvas, int32_t(std::floor(a.x)), int32_t(std::floor(a.y)), colour);
        return;
    }
    double t0 = 0, t1 = 1;
    for (int axis = 0; axis < 2; ++axis) {
        const double from = axis == 0 ? a.x : a.y, step = axis == 0 ? dx : dy;
        const double low = -limit, high = limit;
        // A line parallel to this axis lies wholly inside the band or wholly outside it.
        if (step == 0) {
            if (from < low || from > high) return;
            continue;
        }
        double ta = (low - from) / step, tb = (high - from) / step;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    // The line misses the widened box entirely.
    if (t0 > t1) return;
    // One step per pixel of the clipped part's longer axis; both clipped ends are drawn.
    const auto steps = int32_t(std::ceil(length * (t1 - t0)));
    for (int32_t i = 0; i <= steps; ++i) {
        const double t = t0 + (t1 - t0) * (steps == 0 ? 0.0 : double(i) / steps);
        put(canvas, int32_t(std::floor(a.x + dx * t)), int32_t(std::floor(a.y + dy * t)), colour);
    }
}

void draw_handles(const OutputSpec& outspec, const std::array<Point, 4>& corners, int32_t picked,
                  int32_t pointer_x, int32_t pointer_y, const Canvas& canvas) {
    // Each mesh point joins only its right and lower neighbours, so every grid edge is drawn once.
    // Point (row, column) is at index row * columns + column.
    if (outspec.warp == Warp::Mesh) {
        const int32_t columns = outspec.mesh_columns, rows = outspec.mesh_rows;
        for (int32_t row = 0; row < rows; ++row) {
            for (int32_t column = 0; column < columns; ++column) {
                const Point p = outspec.mesh[size_t(row * columns + column)];
                if (column + 1 < columns)
                    draw_line(canvas, p, outspec.mesh[size_t(row * columns + column + 1)],
                              kOutline);
                if (row + 1 < rows)
                    draw_line(canvas, p, outspec.mesh[size_t((row + 1) * columns + column)],
                              kOutline);
            }
        }
        // A picked index out of range leaves every point with a small mark and no large one.
        for (int32_t i = 0; i < columns * rows; ++i)
            if (i != picked) mark(canvas, outspec.mesh[size_t(i)], 3, kMark, false);
        if (picked >= 0 && picked < columns * rows)
            mark(canvas, outspec.mesh[size_t(picked)], 6, kPicked, true);
    } else {
        for (size_t i = 0; i < 4; ++i)
            draw_line(canvas, corners[i], corners[(i + 1) % 4], kOutline);
        for (int32_t i = 0; i < 4; ++i)
            if (i != picked) mark(canvas, corners[size_t(i)], 4, kMark, false);
        if (picked >= 0 && picked < 4) mark(canvas, corners[size_t(picked)], 7, kPicked, true);
    }
    // Any negative pointer_x means the mouse is not on this output. The cross reaches 12 pixels
    // each way.
    if (pointer_x >= 0) {
        const Point p{double(pointer_x), double(pointer_y)};
        draw_line(canvas, {p.x - 12, p.y}, {p.x + 12, p.y}, kPointer);
        draw_line(canvas, {p.x, p.y - 12}, {p.x, p.y + 12}, kPointer);
    }
}

}  // namespace quild::output
