/*
 * Draws an output's test card into a whole frame buffer. The card has a grid, the region's
 * diagonals, the largest circle inside the region, a two-pixel frame, and corner numbers. The name
 * and region text sit in the middle. Lines go through output::draw_line on a Canvas that spans the
 * frame. Text uses a local blitter that scales each font glyph by kScale and clips it to the
 * canvas.
 */
#include "show/output_card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/frame.h"
#include "live/font.h"
#include "output/handles.h"

namespace quild {

namespace {

constexpr uint32_t kBackground = 0x202020;
constexpr uint32_t kGrid = 0x707070;
constexpr uint32_t kMajor = 0xE0E0E0;
constexpr uint32_t kFrame = 0xFFD040;
constexpr uint32_t kDiagonal = 0x40C0E0;
constexpr uint32_t kCircle = 0xFFFFFF;
constexpr int32_t kStep = 40;
constexpr int32_t kScale = 2;  // text at twice the font's size

// Each glyph pixel becomes a kScale by kScale block. Pixels of the glyph cell that are off are
// written as 0 (black), so text sits on a dark box over the grid. Pixels outside the canvas are
// skipped.
void text(const output::Canvas& c, int32_t x, int32_t y, const std::string& s, uint32_t colour) {
    for (size_t i = 0; i < s.size(); ++i) {
        const uint64_t bits = glyph_bits(s[i]);
        for (int32_t gy = 0; gy < kGlyphHeight * kScale; ++gy) {
            for (int32_t gx = 0; gx < kGlyphWidth * kScale; ++gx) {
                const int32_t px = x + int32_t(i) * kCellWidth * kScale + gx, py = y + gy;
                if (px < 0 || py < 0 || px >= c.width || py >= c.height) continue;
                uint32_t& p = c.pixels[size_t(py) * size_t(c.pitch) + size_t(px)];
                // gx / kScale maps two canvas pixels to one glyph pixel.
                p = glyph_pixel(bits, gx / kScale, gy / kScale) ? colour : 0;
            }
        }
    }
}

// The width is the character count times the cell width times 2; it is used to right-align and
// centre text.
int32_t text_width(const std::string& s) {
    return int32_t(s.size()) * kCellWidth * kScale;
}

}  // namespace

void draw_test_card(const output::OutputSpec& outspec, uint32_t* pixels) {
    using output::Point;
    const output::Canvas c{pixels, kFrameWidth, kFrameHeight, kFrameWidth};
    std::fill_n(pixels, kFramePixels, kBackground);
    // The loop includes x == kFrameWidth, which is clamped to the last column, so the right edge
    // gets a line too. Every fourth line (each 160 pixels) is bright.
    for (int32_t x = 0; x <= kFrameWidth; x += kStep) {
        const uint32_t colour = x % (4 * kStep) == 0 ? kMajor : kGrid;
        const double at = std::min(x, kFrameWidth - 1);
        output::draw_line(c, {at, 0}, {at, kFrameHeight - 1.0}, colour);
    }
    for (int32_t y = 0; y <= kFrameHeight; y += kStep) {
        const uint32_t colour = y % (4 * kStep) == 0 ? kMajor : kGrid;
        const double at = std::min(y, kFrameHeight - 1);
        output::draw_line(c, {0, at}, {kFrameWidth - 1.0, at}, colour);
    }
    const output::Region& r = outspec.region;
    // x1 and y1 are the region's last pixel, inclusive.
    const double x0 = r.x, y0 = r.y, x1 = r.x + r.width - 1.0, y1 = r.y + r.height - 1.0;
    output::draw_line(c, {x0, y0}, {x1, y1}, kDiagonal);
    output::draw_line(c, {x1, y0}, {x0, y1}, kDiagonal);
    const double cx = r.x + r.width / 2.0, cy = r.y + r.height / 2.0;
    // One pixel less than half the shorter side, so the circle stays within the region's frame.
    const double radius = std::min(r.width, r.height) / 2.0 - 1.0;
    // 720 chords of half a degree each: step 360 is angle pi.
    for (int32_t step = 0; step < 720; ++step) {
        const double a = step * 3.14159265358979323846 / 360.0,
                     b = a + 3.14159265358979323846 / 360.0;
        output::draw_line(c, {cx + radius * std::cos(a), cy + radius * std::sin(a)},
                          {cx + radius * std::cos(b), cy + radius * std::sin(b)}, kCircle);
    }
    // Inset 0 and inset 1 give a frame two pixels thick along the region's edge.
    for (int32_t inset = 0; inset < 2; ++inset) {
        const Point corner[4] = {{x0 + inset, y0 + inset},
                                 {x1 - inset, y0 + inset},
                                 {x1 - inset, y1 - inset},
                                 {x0 + inset, y1 - inset}};
        for (int i = 0; i < 4; ++i) output::draw_line(c, corner[i], corner[(i + 1) % 4], kFrame);
    }
    const int32_t tall = kGlyphHeight * kScale;
    const int32_t pad = 6;
    // Clockwise from the top left, each label 6 pixels in from its corner: 1 top left, 2 top
    // right, 3 bottom right, 4 bottom left.
    text(c, r.x + pad, r.y + pad, "1", kFrame);
    text(c, r.x + r.width - pad - text_width("2"), r.y + pad, "2", kFrame);
    text(c, r.x + r.width - pad - text_width("3"), r.y + r.height - pad - tall, "3", kFrame);
    text(c, r.x + pad, r.y + r.height - pad - tall, "4", kFrame);
    char region[64];
    // snprintf cuts the text at 63 characters.
    std::snprintf(region, sizeof region, "region %d %d %d %d", r.x, r.y, r.width, r.height);
    // The name sits just above the centre and the region just below it, each centred by its text
    // width.
    text(c, int32_t(cx) - text_width(outspec.name) / 2, int32_t(cy) - tall - 2, outspec.name,
         kFrame);
    text(c, int32_t(cx) - text_width(region) / 2, int32_t(cy) + 4, region, kMajor);
}

}  // namespace quild
