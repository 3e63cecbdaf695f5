// Drawing an output's picture from the show's picture and the output's map
// (output_map.h): per pixel one read (nearest) or four (bilinear), the soft
// edges' weight and the black lift. No geometry and no allocation: this is
// the per-frame part, written once per vector path (core/vector_paths.h);
// every path gives the same bits.
//
// Per channel c of the sampled pixels (fractions fx, fy of 64):
//
//     bilinear   h = (c00 (64 - fx) + c01 fx + 32) >> 6 along each row,
//                c = (h0 (64 - fy) + h1 fy + 32) >> 6 between them
//     weighted   c = (c w + 128) >> 8 with the weight w of 0..256,
//                then + lift (at most 255) where the weight's flag says
//
// and the fourth byte of every pixel written is 0.
#pragma once

#include <cstdint>
#include <vector>

#include "output/output_map.h"

namespace quild::output {

// A picture to sample: 640 x 480 pixels 0x00RRGGBB, `pitch` pixels a row.
// Bilinear sampling reads one column and one row past the picture: give it
// a padded copy (pad_picture).
struct SourcePicture {
    const uint32_t* pixels = nullptr;
    int32_t pitch = 0;
};

// The padded copy's row length, and its size in pixels.
inline constexpr int32_t kPaddedPitch = 648;
inline constexpr size_t kPaddedPixels = size_t(kPaddedPitch) * 481;

// Copies the 640 x 480 picture into `padded` (kPaddedPixels, allocated by
// the caller) with its last column and last row repeated once.
void pad_picture(SourcePicture picture, uint32_t* padded);

// Draws the picture of `map` into `out` (map.width x map.height pixels,
// `out_pitch` pixels a row) from `source`.
void draw_output(const OutputMap& map, SourcePicture source, uint32_t* out, int32_t out_pitch);

// The same on a chosen vector path (tests and benchmarks run each).
void draw_output_on(uint8_t path, const OutputMap& map, SourcePicture source, uint32_t* out,
                    int32_t out_pitch);

}  // namespace quild::output
