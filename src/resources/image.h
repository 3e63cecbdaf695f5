// Image records and the image loader.
//
// An image is kind 1 (grey, one byte per pixel in `grey`) or kind 2 (colour,
// 32-bit 0x00RRGGBB pixels in `colour`), top row first, stride = width.
// Colour-mapped TGA files keep their (complemented) index bytes in `grey`, their
// palettes in `palette_planes` / `palette_levels`, and kind 0.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/load_status.h"
#include "resources/pack.h"

namespace quild {

struct Image {
    uint8_t kind = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> grey;
    std::vector<uint32_t> colour;
    std::vector<uint8_t> palette_planes;  // 768 bytes, colour-mapped TGA only
    std::vector<uint8_t> palette_levels;  // 768 bytes, colour-mapped TGA only
};

inline constexpr uint8_t kImageGrey = 1;
inline constexpr uint8_t kImageColour = 2;

// What an effect needs of an image it indexes without bounds checks.
struct ImageExpect {
    uint8_t kind = 0;          // 1 grey, 2 colour, 0 any
    int32_t min_width = 0;     // at least this wide
    int32_t min_height = 0;    // at least this tall
};

// Loads a member by name, choosing the decoder by the upper-cased name's last
// three characters ("JPG" or "TGA"); any other ending loads nothing.
void load_image(const Pack& pack, LoadStatus& status, std::string_view name, Image& out);
// load_image, then checks kind and size; a mismatch sets load_failed with a
// message naming the member, what was expected and what was found.
bool load_image_expect(const Pack& pack, LoadStatus& status, std::string_view name, Image& out,
                       const ImageExpect& expect);

}  // namespace quild
