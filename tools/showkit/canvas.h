// Float painting surfaces and the shape, noise and gradient helpers every
// painter of the default show draws with.
//
// A Canvas holds 1 (grey) or 3 (red, green, blue) float channels per pixel in
// the range 0..255, top row first. Shapes are anti-aliased by coverage and
// blended over what is there. Nothing here depends on time or on unseeded
// randomness: every picture comes out the same on every run.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "resources/image.h"

namespace showkit {

using Rgb = std::array<float, 3>;

struct Canvas {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<float> px;  // width * height * channels
};

Canvas make_canvas(int width, int height, int channels, float fill = 0.0f);
Canvas make_colour(int width, int height, Rgb fill);

inline float* at(Canvas& c, int x, int y) {
    return &c.px[(std::size_t(y) * std::size_t(c.width) + std::size_t(x)) *
                 std::size_t(c.channels)];
}
inline const float* at(const Canvas& c, int x, int y) {
    return &c.px[(std::size_t(y) * std::size_t(c.width) + std::size_t(x)) *
                 std::size_t(c.channels)];
}

// Blends `value` (the first channel only on grey canvases) with weight a in 0..1.
void blend(Canvas& c, int x, int y, const Rgb& value, float a);
inline Rgb grey_rgb(float v) {
    return {v, v, v};
}

// Shapes. Coordinates are pixel centres; `soft` widens the anti-aliased edge.
void fill_ellipse(Canvas& c, float cx, float cy, float rx, float ry, const Rgb& v,
                  float soft = 1.0f, float angle = 0.0f);
void fill_rect(Canvas& c, float x0, float y0, float x1, float y1, const Rgb& v);
void draw_line(Canvas& c, float x0, float y0, float x1, float y1, float width, const Rgb& v);
void fill_triangle(Canvas& c, float x0, float y0, float x1, float y1, float x2, float y2,
                   const Rgb& v);

// Noise: value noise on a lattice hashed from the seed, and its fractal sum.
// Both return values in about 0..1; `period` (when not 0) makes them tile.
float value_noise(float x, float y, uint32_t seed, int period = 0);
float fbm(float x, float y, uint32_t seed, int octaves, int period = 0);

// A small seeded generator (splitmix64) for the painters' own random choices.
struct Random {
    uint64_t state;
};
uint32_t next_u32(Random& r);
float next_unit(Random& r);        // 0 <= value < 1
int next_below(Random& r, int n);  // 0 .. n-1

float clamp255(float v);
float smoothstep(float e0, float e1, float x);
Rgb mix(const Rgb& a, const Rgb& b, float t);

// Conversions to image records (values rounded and clamped to 0..255).
quild::Image to_grey(const Canvas& c);
quild::Image to_colour(const Canvas& c);
// Box blur of the given radius, every channel (softens map edges before JPEG).
void blur(Canvas& c, int radius);

}  // namespace showkit
