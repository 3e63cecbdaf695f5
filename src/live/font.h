// The overlay's bitmap font: printable ASCII on a 5 x 8 grid (rows 0-6 above
// the base line, row 7 for descenders), drawn in 6 x 10 pixel cells.
#pragma once

#include <cstdint>

namespace quild {

inline constexpr int32_t kGlyphWidth = 5;
inline constexpr int32_t kGlyphHeight = 8;
inline constexpr int32_t kCellWidth = 6;
inline constexpr int32_t kCellHeight = 10;

// Row r of the glyph occupies bits 5r..5r+4, the leftmost column in the
// highest of them. Characters outside ' '..'~' draw as '?'.
uint64_t glyph_bits(char c);

inline bool glyph_pixel(uint64_t bits, int32_t column, int32_t row) {
    return (bits >> (row * kGlyphWidth + (kGlyphWidth - 1 - column))) & 1;
}

}  // namespace quild
