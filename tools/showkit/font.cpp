// Glyph bitmaps of the built-in font, drawn by hand on a 5 x 7 grid.
#include "font.h"

#include <cctype>

namespace showkit {
namespace {

// Each row is a string of 5 characters, one per column, where '#' marks a set pixel.
struct Glyph {
    char ch;
    const char* rows[7];
};

// '#' marks a set pixel.
constexpr Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'&', {" ##  ", "#  # ", "# #  ", " #   ", "# # #", "#  # ", " ## #"}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
};

// This is a linear search of the table after upper-casing. The cast to unsigned char keeps
// std::toupper defined for negative char values. Characters not in the table return nullptr.
const Glyph* find_glyph(char ch) {
    const char up = char(std::toupper(static_cast<unsigned char>(ch)));
    for (const Glyph& g : kGlyphs)
        if (g.ch == up) return &g;
    return nullptr;
}

}  // namespace

bool glyph_pixel(char ch, int col, int row) {
    // The range check comes first because each row string has only 5 characters, and rows has 7
    // entries.
    if (col < 0 || col > 4 || row < 0 || row > 6) return false;
    const Glyph* g = find_glyph(ch);
    return g != nullptr && g->rows[row][col] == '#';
}

int text_width(std::string_view text, int scale) {
    // Every character takes a full cell, unknown ones included. "AB" at scale 2 is 2 * 6 * 2 = 24
    // pixels wide.
    return int(text.size()) * kGlyphCellWidth * scale;
}

void draw_text(Canvas& c, std::string_view text, int x, int y, int scale, const Rgb& value) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Glyph i starts i cells to the right of x.
        const int gx = x + int(i) * kGlyphCellWidth * scale;
        // Each set font pixel becomes a scale by scale block blended with weight 1, which replaces
        // the canvas value. Parts that fall off the canvas are dropped inside blend.
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph_pixel(text[i], col, row))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            blend(c, gx + col * scale + dx, y + row * scale + dy, value, 1.0f);
    }
}

void draw_text_centred(Canvas& c, std::string_view text, int cx, int y, int scale,
                       const Rgb& value) {
    // One scale is taken off the width so the trailing spacing column does not count. The visible
    // ink is then centred. "AB" at scale 2 is 24 - 2 = 22 wide and starts at cx - 11.
    draw_text(c, text, cx - (text_width(text, scale) - scale) / 2, y, scale, value);
}

void draw_text_outlined(Canvas& c, std::string_view text, int cx, int y, int scale,
                        const Rgb& value, const Rgb& outline, int outline_px) {
    const int x = cx - (text_width(text, scale) - scale) / 2;
    // The outline colour is drawn at every offset in a (2k + 1) square except the centre, where k
    // is outline_px. For k = 1 that is 8 copies.
    for (int oy = -outline_px; oy <= outline_px; ++oy)
        for (int ox = -outline_px; ox <= outline_px; ++ox)
            if (ox != 0 || oy != 0) draw_text(c, text, x + ox, y + oy, scale, outline);
    // This copy goes last so the text sits on top of its outline.
    draw_text(c, text, x, y, scale, value);
}

}  // namespace showkit
