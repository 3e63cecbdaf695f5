// What mapping mode draws over an output's picture, in the output's own
// pixels: the outline of its warp (the corners' four sides, or the mesh's
// lines), a mark on each point, the picked point larger and brighter, and
// the pointer where the mouse is on this output. Drawn after the warp, so
// it never reaches the picture itself.
#pragma once

#include <cstdint>

#include "output/output_spec.h"

namespace quild::output {

struct Canvas {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;  // pixels a row
};

// `corners` are the points when the output has no mesh (a fitted output's
// fitted corners). `picked` is the point picked, or -1; `pointer_x` -1: the
// mouse is elsewhere.
void draw_handles(const OutputSpec& outspec, const std::array<Point, 4>& corners, int32_t picked,
                  int32_t pointer_x, int32_t pointer_y, const Canvas& canvas);

// A straight line of one-pixel width, clipped to the canvas.
void draw_line(const Canvas& canvas, Point a, Point b, uint32_t colour);

}  // namespace quild::output
