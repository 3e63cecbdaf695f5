// Order maps (grey level = when a pixel is revealed, burnt or blacked out) and
// coordinate maps (grey level = where to read). Order maps are equalised so
// that every grey level covers about the same area: a sweep through the levels
// then moves at an even pace.
#include <algorithm>
#include <cmath>
#include <functional>

#include "canvas.h"
#include "painters.h"

namespace showkit {
namespace {

constexpr float kPi = 3.14159265358979f;

Canvas field(int w, int h, const std::function<float(float, float)>& f) {
    Canvas c = make_canvas(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.px[std::size_t(y) * std::size_t(w) + std::size_t(x)] = f(float(x), float(y));
    return c;
}

// Rank the values and spread them evenly over 0..255.
void equalise(Canvas& c) {
    const auto [lo_it, hi_it] = std::minmax_element(c.px.begin(), c.px.end());
    const float lo = *lo_it, hi = *hi_it;
    if (hi <= lo) return;
    constexpr int kBins = 8192;
    std::vector<uint32_t> hist(kBins, 0);
    auto bin = [&](float v) {
        return std::min(kBins - 1, int((v - lo) / (hi - lo) * (kBins - 1)));
    };
    for (float v : c.px) ++hist[std::size_t(bin(v))];
    std::vector<float> level(kBins);
    uint64_t below = 0;
    const double total = double(c.px.size());
    for (int i = 0; i < kBins; ++i) {
        level[std::size_t(i)] = float(double(below) / total * 255.999);
        below += hist[std::size_t(i)];
    }
    for (float& v : c.px) v = std::floor(level[std::size_t(bin(v))]);
}

quild::Image order_map(int w, int h, const std::function<float(float, float)>& f) {
    Canvas c = field(w, h, f);
    equalise(c);
    return to_grey(c);
}

float radius(float x, float y, float cx, float cy) {
    return std::hypot(x - cx, y - cy);
}

}  // namespace

quild::Image paint_splash_clear(const PaintInput&) {
    return order_map(640, 480, [](float x, float y) {
        return fbm(x / 40.0f, y / 40.0f, 11, 5) + 0.15f * value_noise(x / 3.0f, y / 3.0f, 12);
    });
}

quild::Image paint_face_uncover(const PaintInput&) {
    return order_map(640, 480, [](float x, float y) {
        return radius(x, y * 1.2f, 320, 220 * 1.2f) + 60.0f * fbm(x / 50.0f, y / 50.0f, 21, 4);
    });
}

quild::Image paint_face_sweep(const PaintInput&) {
    return order_map(640, 480, [](float x, float y) {
        return x + 0.8f * y + 28.0f * std::sin(y / 31.0f) + 18.0f * std::sin(x / 23.0f);
    });
}

quild::Image paint_fface_fade(const PaintInput&) {
    return order_map(640, 480, [](float x, float y) {
        return y + 40.0f * std::sin(x / 45.0f) + 30.0f * fbm(x / 30.0f, y / 30.0f, 31, 3);
    });
}

quild::Image paint_headrot_fade(const PaintInput&) {
    // from the edges in towards the face
    return order_map(640, 480, [](float x, float y) {
        return -radius(x, y, 320, 230) + 90.0f * fbm(x / 60.0f, y / 60.0f, 41, 4);
    });
}

quild::Image paint_burn_map(const PaintInput&) {
    return order_map(640, 480, [](float x, float y) {
        return fbm(x / 90.0f, y / 90.0f, 51, 6) + 0.002f * (480.0f - y);
    });
}

quild::Image paint_blast_map(const PaintInput&) {
    return order_map(640, 480, [](float x, float y) {
        const float a = std::atan2(y - 240.0f, x - 320.0f);
        const float spikes = 0.65f + 0.35f * std::fabs(std::sin(a * 7.0f)) +
                             0.25f * fbm(a * 3.0f + 10.0f, 0.5f, 52, 3);
        return radius(x, y, 320, 240) * spikes;
    });
}

quild::Image paint_tv_picture_map(const PaintInput&) {
    // u plane, then v plane: screen coordinates bent outwards like a curved tube
    Canvas c = make_canvas(640, 960, 1);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const float nx = (float(x) - 319.5f) / 320.0f, ny = (float(y) - 239.5f) / 240.0f;
            const float k = 1.0f - 0.22f * (nx * nx + ny * ny);
            const float u = (nx * k * 0.5f + 0.5f) * 255.0f;
            const float v = (ny * k * 0.5f + 0.5f) * 255.0f;
            *at(c, x, y) = clamp255(u);
            *at(c, x, y + 480) = clamp255(v);
        }
    }
    return to_grey(c);
}

quild::Image paint_tv_mask_map(const PaintInput&) {
    Canvas c = make_canvas(640, 960, 1);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            *at(c, x, y) = clamp255(float(x) * 255.0f / 639.0f);
            *at(c, x, y + 480) =
                clamp255(float(y) * 250.0f / 479.0f + 4.0f + 3.0f * std::sin(float(x) / 40.0f));
        }
    }
    return to_grey(c);
}

quild::Image paint_rot_map_x(const PaintInput&) {
    Canvas c = field(640, 480, [](float x, float y) {
        const float nx = (x - 319.5f) / 320.0f;
        const float bent = nx * (0.85f + 0.15f * nx * nx);  // a slight fisheye
        return (bent * 0.5f + 0.5f) * 255.0f + 6.0f * std::sin(y / 29.0f);
    });
    for (float& v : c.px) v = clamp255(v);
    return to_grey(c);
}

quild::Image paint_rot_map_y(const PaintInput&) {
    Canvas c = field(640, 480, [](float x, float y) {
        const float ny = (y - 239.5f) / 240.0f;
        const float bent = ny * (0.85f + 0.15f * ny * ny);
        return (bent * 0.5f + 0.5f) * 255.0f + 4.0f * std::sin(x / 41.0f);
    });
    for (float& v : c.px) v = clamp255(v);
    return to_grey(c);
}

quild::Image paint_tower_offset_x(const PaintInput&) {
    Canvas c = field(640, 480, [](float x, float y) {
        return x * 255.0f / 639.0f + 10.0f * std::sin(y / 17.0f);
    });
    for (float& v : c.px) v = clamp255(v);
    return to_grey(c);
}

quild::Image paint_tower_offset_y(const PaintInput&) {
    Canvas c = field(640, 480, [](float x, float y) {
        return y * 255.0f / 479.0f + 10.0f * std::sin(x / 13.0f);
    });
    for (float& v : c.px) v = clamp255(v);
    return to_grey(c);
}

quild::Image paint_signal_map(const PaintInput&) {
    // distance from the antenna at the centre: 0 there, 254 at radius 200,
    // 255 (never in a band) beyond
    Canvas c = field(400, 400, [](float x, float y) {
        const float a = std::atan2(y - 200.0f, x - 200.0f);
        const float d = radius(x, y, 199.5f, 199.5f) * (1.0f + 0.03f * std::sin(a * 5.0f));
        return d >= 200.0f ? 255.0f : d * 254.0f / 200.0f;
    });
    return to_grey(c);
}

quild::Image paint_tower_mask0(const PaintInput&) {
    // horizontal bands of levels: the photograph flickers through in strips
    Canvas c = field(640, 480, [](float x, float y) {
        return y * 0.45f + 150.0f * fbm(x / 120.0f, y / 30.0f, 61, 4);
    });
    equalise(c);
    return to_grey(c);
}

quild::Image paint_tower_mask1(const PaintInput&) {
    // rings around the antenna's place on the screen
    Canvas c = field(640, 480, [](float x, float y) {
        return std::fmod(radius(x, y, 158, 100) * 1.6f, 256.0f) +
               20.0f * fbm(x / 40.0f, y / 40.0f, 62, 3);
    });
    for (float& v : c.px) v = clamp255(v);
    return to_grey(c);
}

quild::Image paint_headrot_shifts(const PaintInput&) {
    // entry (row a, phase p): a wave that moves one row down per phase step
    Canvas c = make_canvas(480, 480, 1);
    for (int a = 0; a < 480; ++a) {
        for (int p = 0; p < 480; ++p) {
            const float t = float(a - p);
            const float v = 0.5f + 0.35f * std::sin(2.0f * kPi * t / 240.0f) +
                            0.15f * std::sin(2.0f * kPi * t / 80.0f + float(p) / 60.0f);
            *at(c, p, a) = clamp255(v * 255.0f);
        }
    }
    return to_grey(c);
}

quild::Image paint_open_scan(const PaintInput&) {
    // bit 0x40 picks the face: slanted interlace bands, 3 rows each; the
    // levels 16 and 224 keep the bit clear of JPEG ringing
    Canvas c = field(640, 1152, [](float x, float y) {
        const int band = int(y + x / 24.0f + 6.0f * std::sin(y / 70.0f)) / 3;
        return (band & 1) ? 224.0f : 16.0f;
    });
    return to_grey(c);
}

quild::Image paint_open_shift(const PaintInput&) {
    return to_grey(field(64, 64, [](float x, float y) { return (x + y) * 2.0f; }));
}

quild::Image paint_fader_map(int index) {
    switch (index) {
        case 0:  // iris from the centre
            return order_map(640, 480, [](float x, float y) { return radius(x, y, 320, 240); });
        case 1:  // diagonal
            return order_map(640, 480, [](float x, float y) { return x + y; });
        case 2:  // clouds of noise
            return order_map(640, 480,
                             [](float x, float y) { return fbm(x / 70.0f, y / 70.0f, 71, 5); });
        case 3:  // vertical bars closing from both sides
            return order_map(640, 480, [](float x, float) {
                return std::fmod(x, 80.0f) + 0.01f * std::fabs(x - 320.0f);
            });
        case 4:  // horizontal blinds
            return order_map(640, 480,
                             [](float x, float y) { return std::fmod(y, 40.0f) + 0.001f * x; });
        case 5:  // spiral
            return order_map(640, 480, [](float x, float y) {
                const float a = std::atan2(y - 240.0f, x - 320.0f) / (2.0f * kPi) + 0.5f;
                return std::fmod(a + radius(x, y, 320, 240) / 160.0f, 1.0f);
            });
        case 6:  // diamond
            return order_map(640, 480, [](float x, float y) {
                return std::fabs(x - 320.0f) + std::fabs(y - 240.0f) * 1.33f;
            });
        default:  // wipe from left to right with a ragged edge
            return order_map(
                640, 480, [](float x, float y) { return x + 60.0f * fbm(0.5f, y / 25.0f, 72, 4); });
    }
}

}  // namespace showkit
