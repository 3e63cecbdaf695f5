// A small built-in 5 x 7 bitmap font for logos, credits and titles.
//
// Letters are upper case only (lower case is drawn as upper case); digits and a
// few punctuation marks are included; unknown characters draw as blanks. Each
// glyph cell is 6 x 8 font pixels (one column and one row of spacing).
#pragma once

#include <string_view>

#include "canvas.h"

namespace showkit {

inline constexpr int kGlyphCellWidth = 6;
inline constexpr int kGlyphCellHeight = 8;

// True when font pixel (col, row) of the glyph for ch is set (col 0..4, row 0..6).
bool glyph_pixel(char ch, int col, int row);

// Width in canvas pixels of `text` at the given scale (whole cells, the last
// cell's spacing column included).
int text_width(std::string_view text, int scale);

// Draws text with its top-left corner at (x, y); every font pixel becomes a
// scale x scale block of `value`, with hard edges (no blending), so keyed
// values of the canvas never appear at glyph edges.
void draw_text(Canvas& c, std::string_view text, int x, int y, int scale, const Rgb& value);
// Same, centred horizontally on cx.
void draw_text_centred(Canvas& c, std::string_view text, int cx, int y, int scale,
                       const Rgb& value);
// Text with a hard outline of `outline_px` canvas pixels around every glyph pixel.
void draw_text_outlined(Canvas& c, std::string_view text, int cx, int y, int scale,
                        const Rgb& value, const Rgb& outline, int outline_px);

}  // namespace showkit
