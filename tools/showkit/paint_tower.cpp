// The broadcasting tower: 640 wide and 1,960 rows, antenna tip at the top near
// column 158 (where the signal rings are centred). Byte 255 is transparent,
// bytes 1 and 2 mark panels and dishes that the tower effect fills with snow;
// the steel work uses only the values 3..254.
#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "painters.h"

namespace showkit {
namespace {

constexpr int kHeight = 1960;
constexpr float kAxis = 158.0f;
constexpr float kMastTop = 8.0f;
constexpr float kLatticeTop = 320.0f;
constexpr float kBase = 1880.0f;

float half_width(float y) {
    const float t = std::clamp((y - kLatticeTop) / (kBase - kLatticeTop), 0.0f, 1.0f);
    return 18.0f + 122.0f * t * t * 0.6f + 122.0f * t * 0.4f;
}

}  // namespace

quild::Image paint_tower(const PaintInput&) {
    Canvas steel = make_canvas(640, kHeight, 1, 255.0f);
    Canvas regions = make_canvas(640, kHeight, 1, 0.0f);
    const Rgb dark = grey_rgb(70), mid = grey_rgb(150), light = grey_rgb(205);

    // antenna mast with cross arms and a beacon
    draw_line(steel, kAxis, kMastTop, kAxis, kLatticeTop, 7.0f, light);
    for (float y = 60.0f; y < kLatticeTop; y += 60.0f)
        draw_line(steel, kAxis - 22.0f, y, kAxis + 22.0f, y, 3.0f, mid);
    fill_ellipse(steel, kAxis, kMastTop + 2.0f, 7, 7, grey_rgb(240), 1.0f);

    // lattice legs, braces and floors
    const float floor_step = 90.0f;
    for (float y = kLatticeTop; y < kBase; y += floor_step) {
        const float y1 = std::min(kBase, y + floor_step);
        const float w0 = half_width(y), w1 = half_width(y1);
        draw_line(steel, kAxis - w0, y, kAxis - w1, y1, 8.0f, light);
        draw_line(steel, kAxis + w0, y, kAxis + w1, y1, 8.0f, light);
        draw_line(steel, kAxis - w0, y, kAxis + w1, y1, 4.0f, mid);
        draw_line(steel, kAxis + w0, y, kAxis - w1, y1, 4.0f, mid);
        draw_line(steel, kAxis - w0, y, kAxis + w0, y, 5.0f, dark);
        // every third bay carries a panel of snow behind the braces
        if (int(y / floor_step) % 3 == 1)
            fill_triangle(regions, kAxis - w0 + 6, y + 6, kAxis + w0 - 6, y + 6, kAxis, y1 - 10,
                          grey_rgb(1));
    }
    // dishes: bright snow faces on steel rims
    const float dish_rows[] = {430.0f, 700.0f, 1050.0f};
    for (int k = 0; k < 3; ++k) {
        const float y = dish_rows[k];
        const float side = (k % 2 == 0) ? -1.0f : 1.0f;
        const float x = kAxis + side * (half_width(y) + 34.0f);
        fill_ellipse(steel, x, y, 30, 42, dark, 1.0f);
        fill_ellipse(regions, x + side * 4.0f, y, 24, 36, grey_rgb(2), 0.5f);
        draw_line(steel, kAxis + side * half_width(y), y, x, y, 5.0f, mid);
    }
    // the transmitter cabin on the ground
    fill_rect(steel, kAxis - 150.0f, kBase - 20.0f, kAxis + 150.0f, float(kHeight - 1),
              grey_rgb(95));
    fill_rect(steel, kAxis - 150.0f, kBase - 26.0f, kAxis + 150.0f, kBase - 20.0f, dark);
    for (int k = 0; k < 6; ++k) {
        const float x = kAxis - 130.0f + float(k) * 45.0f;
        fill_rect(regions, x, kBase + 5.0f, x + 25.0f, kBase + 30.0f, grey_rgb(1));
    }

    quild::Image image = to_grey(steel);
    for (std::size_t i = 0; i < image.grey.size(); ++i) {
        uint8_t v = image.grey[i];
        if (v < 3) v = 3;  // keep 1 and 2 for the snow regions
        const float region = regions.px[i];
        const bool bare = v >= 250;  // no steel here
        if (region >= 1.5f)          // dish faces show snow over their steel backs
            v = 2;
        else if (bare && region >= 0.5f)
            v = 1;
        else if (bare)
            v = 255;
        image.grey[i] = v;
    }
    return image;
}

}  // namespace showkit
