// Snow, noise textures, scrolling backgrounds, cloud masks and the wave picture.
#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "font.h"
#include "painters.h"

namespace showkit {
namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

quild::Image paint_snow(const PaintInput&) {
    // television snow: grains smeared a little along the scan line, with the
    // odd brighter line
    Canvas c = make_canvas(640, 1920, 1);
    Random r{0x5A0Bu};
    for (int y = 0; y < 1920; ++y) {
        const float line_gain = next_below(r, 40) == 0 ? 1.35f : 1.0f;
        float prev = 128.0f;
        for (int x = 0; x < 640; ++x) {
            const float grain = next_unit(r) * 255.0f;
            prev = 0.65f * grain + 0.35f * prev;
            *at(c, x, y) = clamp255(prev * line_gain);
        }
    }
    return to_grey(c);
}

quild::Image paint_tv_texture(const PaintInput&) {
    // a tiling test picture: soft clouds, a grid, rings and a big Q
    Canvas c = make_canvas(256, 256, 1);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float v = 70.0f + 110.0f * fbm(float(x) / 64.0f, float(y) / 64.0f, 81, 4, 4);
            const float d = std::hypot(float(x) - 128.0f, float(y) - 128.0f);
            if (d < 118.0f) v += 35.0f * std::sin(d / 6.0f) * (1.0f - d / 118.0f);
            if (x % 32 == 0 || y % 32 == 0) v = 215.0f;
            *at(c, x, y) = clamp255(v);
        }
    }
    draw_text(c, "Q", 128 - 27, 128 - 38, 11, grey_rgb(245));
    return to_grey(c);
}

quild::Image paint_tv_mask_texture(const PaintInput&) {
    // 0 marks black: a bar and a thin line that roll through the picture
    Canvas c = make_canvas(256, 256, 1, 255.0f);
    fill_rect(c, 0, 112, 255, 127, grey_rgb(0));
    fill_rect(c, 0, 200, 255, 202, grey_rgb(0));
    return to_grey(c);
}

quild::Image paint_rot_noise(const PaintInput&) {
    // vertical streaks of noise; 0 (about half of the bytes) is transparent
    Canvas c = make_canvas(640, 480, 1);
    Random r{0x707u};
    for (int x = 0; x < 640; ++x) {
        const float column = next_unit(r);
        for (int y = 0; y < 480; ++y) {
            const float n = value_noise(float(x) / 2.0f, float(y) / 40.0f, 91);
            if (n + 0.3f * column > 0.75f) *at(c, x, y) = 40.0f + next_unit(r) * 215.0f;
        }
    }
    return to_grey(c);
}

quild::Image paint_wild_noise(const PaintInput&) {
    Canvas c = make_canvas(640, 480, 1);
    Random r{0x3131u};
    for (int y = 0; y < 480; ++y) {
        const float row = 0.4f + 0.6f * next_unit(r);
        for (int x = 0; x < 640; ++x) *at(c, x, y) = next_unit(r) * 255.0f * row;
    }
    return to_grey(c);
}

quild::Image paint_headrot_back(const PaintInput&) {
    // rows of dots over soft clouds, repeating down the strip
    Canvas c = make_canvas(640, 1152, 1);
    for (int y = 0; y < 1152; ++y) {
        for (int x = 0; x < 640; ++x) {
            const float fx = std::fmod(float(x), 40.0f) - 20.0f;
            const float fy = std::fmod(float(y), 48.0f) - 24.0f;
            const float dot = 1.0f - smoothstep(9.0f, 12.0f, std::hypot(fx, fy));
            const float cloud = fbm(float(x) / 80.0f, float(y) / 80.0f, 101, 4);
            *at(c, x, y) = clamp255(70.0f + 90.0f * cloud + 80.0f * dot);
        }
    }
    return to_grey(c);
}

quild::Image paint_headrot_cover(const PaintInput&) {
    // wood-like grain
    Canvas c = make_canvas(640, 544, 1);
    for (int y = 0; y < 544; ++y) {
        for (int x = 0; x < 640; ++x) {
            const float warp = 40.0f * fbm(float(x) / 60.0f, float(y) / 60.0f, 111, 4);
            *at(c, x, y) = clamp255(128.0f + 110.0f * std::sin((float(x) + warp) / 5.0f));
        }
    }
    return to_grey(c);
}

quild::Image paint_clouds(const PaintInput&) {
    // two cloud masks of 176 x 57 one above the other; non-zero shows the brain
    Canvas c = make_canvas(176, 114, 1);
    for (int m = 0; m < 2; ++m) {
        for (int y = 0; y < 57; ++y) {
            for (int x = 0; x < 176; ++x) {
                const float ex = (float(x) - 88.0f) / 88.0f, ey = (float(y) - 28.0f) / 28.0f;
                const float fall = 1.0f - (ex * ex + ey * ey);
                const float n = fbm(float(x) / 22.0f, float(y) / 14.0f, 121 + uint32_t(m), 4);
                *at(c, x, y + 57 * m) = (n * 0.8f + fall * 0.6f > 0.72f) ? 255.0f : 0.0f;
            }
        }
    }
    return to_grey(c);
}

quild::Image paint_open_cross(const PaintInput&) {
    // a registration cross on a dim grid
    Canvas c = make_canvas(640, 480, 1, 40.0f);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            *at(c, x, y) += 25.0f * fbm(float(x) / 100.0f, float(y) / 100.0f, 131, 3);
    for (int x = 0; x < 640; x += 40) draw_line(c, float(x), 0, float(x), 479, 1.0f, grey_rgb(70));
    for (int y = 0; y < 480; y += 40) draw_line(c, 0, float(y), 639, float(y), 1.0f, grey_rgb(70));
    draw_line(c, 320, 20, 320, 460, 6.0f, grey_rgb(150));
    draw_line(c, 60, 240, 580, 240, 6.0f, grey_rgb(150));
    for (int ring = 0; ring < 3; ++ring) {
        const float rr = 60.0f + 60.0f * float(ring);
        for (int k = 0; k < 720; ++k) {
            const float a0 = float(k) * kPi / 360.0f, a1 = float(k + 1) * kPi / 360.0f;
            draw_line(c, 320 + rr * std::cos(a0), 240 + rr * std::sin(a0), 320 + rr * std::cos(a1),
                      240 + rr * std::sin(a1), 3.0f, grey_rgb(120));
        }
    }
    return to_grey(c);
}

quild::Image paint_wave(const PaintInput& in) {
    // The soundtrack's loudness as a picture: column c is show time c x 50 ms;
    // bright rows grow up from the bottom edge with the loudness.
    Canvas c = make_canvas(7490, 256, 1);
    for (int x = 0; x < 7490; ++x) {
        const float loud = std::size_t(x) < in.loudness.size()
                               ? std::clamp(in.loudness[std::size_t(x)], 0.0f, 1.0f)
                               : 0.0f;
        const float height = 8.0f + loud * 240.0f;
        for (int y = 0; y < 256; ++y) {
            const float from_bottom = float(255 - y);
            const float n = value_noise(float(x) / 3.0f, float(y) / 5.0f, 141);
            float v;
            if (from_bottom < height)
                v = 150.0f + 105.0f * (1.0f - from_bottom / height) * (0.7f + 0.3f * n);
            else
                v = 20.0f + 40.0f * n;
            *at(c, x, y) = clamp255(v);
        }
    }
    return to_grey(c);
}

}  // namespace showkit
