// The per-pixel map of an output: for each pixel of its picture, where it
// samples the show's 640 x 480 picture and how much of it the soft edges
// let through. Built when the run starts and again when a point moves; the
// frames are then drawn from it (warp.h) without any geometry.
//
// An entry is one 32-bit word:
//
//     bit 31       the pixel lies outside the warped region: black
//     bits 16-30   v, the row position sampled, in 1/64 pixel
//     bits 0-15    u, the column position sampled, in 1/64 pixel
//
// Nearest sampling stores the pixel whose square holds the point (u, v on
// whole pixels). Bilinear sampling stores the point against the pixel
// centres, clamped to the picture: between pixels (u >> 6, v >> 6) and the
// next ones to the right and below, with the fractions u & 63 and v & 63.
//
// A pixel at the centre (x + 1/2, y + 1/2) of the output's picture lies at
// (s, t) of its region (0..1 across it) by the inverse of the corner pin's
// homography, or by the inverse of the bilinear map of the mesh cell it
// falls into. The region is [rx, rx + rw) x [ry, ry + rh), so the point is
// u = rx + s rw, v = ry + t rh. Soft edges and the black lift are worked out
// at that point and stored as weights when the output has any.
#pragma once

#include <cstdint>
#include <vector>

#include "output/output_spec.h"

namespace quild::output {

inline constexpr uint32_t kOutside = 0x80000000u;
inline constexpr int32_t kFraction = 64;       // steps of a pixel in u and v
inline constexpr uint16_t kFullWeight = 256;   // a weight's 1
inline constexpr uint16_t kLiftFlag = 0x8000;  // a weight's flag: add the black lift

struct OutputMap {
    int32_t width = 0;
    int32_t height = 0;
    Sampling sampling = Sampling::Nearest;
    uint8_t lift = 0;
    std::vector<uint32_t> entries;  // width x height, row by row
    // width x height weights (bits 0-8: 0..256, kLiftFlag), or empty: every
    // pixel at full weight and nothing lifted.
    std::vector<uint16_t> weights;
};

// A rectangle of the output's pixels: [x0, x1) x [y0, y1).
struct PixelBox {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Builds the map of `outspec` on a picture of width x height (the warp Fit
// places the region as fitted_corners says). With `area`, only the pixels in
// it are worked out again (a mesh point moved; the rest stands); the map
// must then have been built at this size before. False when the points are
// not usable (outputs_file.h): the map is then all black.
bool build_map(const OutputSpec& outspec, int32_t width, int32_t height, OutputMap& map,
               const PixelBox* area = nullptr);

// The output pixels whose sampling depends on mesh point `index`: the
// bounding box of the cells around it, clipped to the picture.
PixelBox mesh_point_area(const OutputSpec& outspec, int32_t index, int32_t width, int32_t height);

PixelBox box_union(const PixelBox& a, const PixelBox& b);

// The picture pixel output pixel (x, y) shows; false outside the region.
bool sampled_pixel(const OutputMap& map, int32_t x, int32_t y, int32_t& px, int32_t& py);

}  // namespace quild::output
