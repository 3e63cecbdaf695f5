// Shapes, noise and conversions for the show's painters.
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace showkit {

// Sizes are multiplied in size_t, so a large width * height * channels does not overflow int
// before the vector is sized.
Canvas make_canvas(int width, int height, int channels, float fill) {
    Canvas c;
    c.width = width;
    c.height = height;
    c.channels = channels;
    c.px.assign(std::size_t(width) * std::size_t(height) * std::size_t(channels), fill);
    return c;
}

// Pixels are stored interleaved as red, green, blue, so each step of 3 fills one pixel.
Canvas make_colour(int width, int height, Rgb fill) {
    Canvas c = make_canvas(width, height, 3);
    for (std::size_t i = 0; i < c.px.size(); i += 3) {
        c.px[i] = fill[0];
        c.px[i + 1] = fill[1];
        c.px[i + 2] = fill[2];
    }
    return c;
}

// The value moves the stored value toward the colour by a fraction a. With p = 100, value 200 and
// a = 0.25, the result is 125. Pixels off the canvas and a <= 0 are ignored, and a above 1 is
// capped, so callers may pass raw coverage values.
void blend(Canvas& c, int x, int y, const Rgb& value, float a) {
    if (x < 0 || y < 0 || x >= c.width || y >= c.height || a <= 0.0f) return;
    if (a > 1.0f) a = 1.0f;
    float* p = at(c, x, y);
    if (c.channels == 1) {
        // grey canvases take the colour's luminance (a grey colour keeps its value)
        const float luma = 0.299f * value[0] + 0.587f * value[1] + 0.114f * value[2];
        p[0] += (luma - p[0]) * a;
        return;
    }
    // On a colour canvas, each channel moves toward its own component of value.
    for (int k = 0; k < c.channels; ++k) p[k] += (value[std::size_t(k)] - p[k]) * a;
}

// Each pixel offset is rotated by -angle into the ellipse's frame and divided by the radii, so the
// ellipse's edge lies at sqrt(u*u + w*w) = 1. d is about the signed distance in pixels from that
// edge. Coverage a = 0.5 - d / (2 * soft) is 0.5 on the edge, 1 at soft pixels inside and 0 at
// soft pixels outside. With soft = 1 and d = -0.5, a = 0.75.
void fill_ellipse(Canvas& c, float cx, float cy, float rx, float ry, const Rgb& v, float soft,
                  float angle) {
    // the edge measure below is scaled by the short radius, so the soft edge
    // reaches further along the long one
    const float reach = std::max(rx, ry) * (1.0f + 2.0f * soft / std::min(rx, ry)) + 2.0f;
    // The box is square and uses the longer radius, so it contains the ellipse at any angle. It is
    // clipped to the canvas.
    const int x0 = std::max(0, int(std::floor(cx - reach)));
    const int x1 = std::min(c.width - 1, int(std::ceil(cx + reach)));
    const int y0 = std::max(0, int(std::floor(cy - reach)));
    const int y1 = std::min(c.height - 1, int(std::ceil(cy + reach)));
    const float ca = std::cos(angle), sa = std::sin(angle);
    const float rmin = std::min(rx, ry);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = float(x) - cx, dy = float(y) - cy;
            const float u = (dx * ca + dy * sa) / rx;
            const float w = (-dx * sa + dy * ca) / ry;
            const float d = (std::sqrt(u * u + w * w) - 1.0f) * rmin;  // approx. pixels outside
            const float a = 0.5f - d / (2.0f * soft);
            blend(c, x, y, v, std::clamp(a, 0.0f, 1.0f));
        }
    }
}

void fill_rect(Canvas& c, float x0, float y0, float x1, float y1, const Rgb& v) {
    const int ix0 = std::max(0, int(std::floor(x0)));
    const int ix1 = std::min(c.width - 1, int(std::ceil(x1)));
    const int iy0 = std::max(0, int(std::floor(y0)));
    const int iy1 = std::min(c.height - 1, int(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y) {
        const float ay =
            std::clamp(std::min(float(y) + 0.5f - y0, y1 - float(y) + 0.5f), 0.0f, 1.0f);
        for (int x = ix0; x <= ix1; ++x) {
            const float ax =
                std::clamp(std::min(float(x) + 0.5f - x0, x1 - float(x) + 0.5f), 0.0f, 1.0f);
            blend(c, x, y, v, ax * ay);
        }
    }
}

// Each pixel is projected onto the segment, and t is clamped to 0..1. The distance is therefore
// measured to the nearest point of the segment, which gives round ends. Coverage is half + 0.5 -
// d. With width 2 and d = 1.2, coverage is 0.3.
void draw_line(Canvas& c, float x0, float y0, float x1, float y1, float width, const Rgb& v) {
    const float half = width * 0.5f;
    const int bx0 = std::max(0, int(std::floor(std::min(x0, x1) - half - 1)));
    const int bx1 = std::min(c.width - 1, int(std::ceil(std::max(x0, x1) + half + 1)));
    const int by0 = std::max(0, int(std::floor(std::min(y0, y1) - half - 1)));
    const int by1 = std::min(c.height - 1, int(std::ceil(std::max(y0, y1) + half + 1)));
    const float dx = x1 - x0, dy = y1 - y0;
    // The floor on len2 keeps the division finite when both end points coincide. In that case t is
    // 0 and a round dot is drawn at (x0, y0).
    const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    for (int y = by0; y <= by1; ++y) {
        for (int x = bx0; x <= bx1; ++x) {
            float t = ((float(x) - x0) * dx + (float(y) - y0) * dy) / len2;
            t = std::clamp(t, 0.0f, 1.0f);
            const float px = x0 + t * dx - float(x), py = y0 + t * dy - float(y);
            const float d = std::sqrt(px * px + py * py);
            blend(c, x, y, v, std::clamp(half + 0.5f - d, 0.0f, 1.0f));
        }
    }
}

// The barycentric weights are divided by the signed area, so points inside get weights of 0 or
// more whichever way the vertices wind. Pixels are set fully, with no anti-aliasing. Nearly
// zero-area triangles draw nothing.
void fill_triangle(Canvas& c, float x0, float y0, float x1, float y1, float x2, float y2,
                   const Rgb& v) {
    const int bx0 = std::max(0, int(std::floor(std::min({x0, x1, x2}))));
    const int bx1 = std::min(c.width - 1, int(std::ceil(std::max({x0, x1, x2}))));
    const int by0 = std::max(0, int(std::floor(std::min({y0, y1, y2}))));
    const int by1 = std::min(c.height - 1, int(std::ceil(std::max({y0, y1, y2}))));
    const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (std::fabs(area) < 1e-6f) return;
    for (int y = by0; y <= by1; ++y) {
        for (int x = bx0; x <= bx1; ++x) {
            const float px = float(x), py = float(y);
            const float w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area;
            const float w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area;
            const float w2 = 1.0f - w0 - w1;
            if (w0 >= 0 && w1 >= 0 && w2 >= 0) blend(c, x, y, v, 1.0f);
        }
    }
}

namespace {

// The coordinates and seed are mixed through multiplies and xor-shifts, so equal inputs always
// give the same 32 bits.
uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

float lattice(int32_t x, int32_t y, uint32_t seed, int period) {
    if (period > 0) {
        // This is a positive modulo, so negative coordinates wrap as well. With period 4, x = -1
        // becomes 3.
        x = ((x % period) + period) % period;
        y = ((y % period) + period) % period;
    }
    // The low 16 bits are scaled to 0..1, with both ends included.
    return float(hash3(x, y, seed) & 0xFFFFu) / 65535.0f;
}

}  // namespace

float value_noise(float x, float y, uint32_t seed, int period) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    float tx = x - fx, ty = y - fy;
    // The fractional position is eased with 3t^2 - 2t^3. With t = 0.25 the result is 0.15625. The
    // slope is zero at lattice points, so cells join without creases.
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const float a = lattice(ix, iy, seed, period), b = lattice(ix + 1, iy, seed, period);
    const float c = lattice(ix, iy + 1, seed, period), d = lattice(ix + 1, iy + 1, seed, period);
    // Interpolation runs along x on the top and bottom rows, then along y between the two results.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Each octave halves the amplitude and doubles the frequency. It also doubles the period, so
// tiling holds at every octave. It offsets the seed by 101 per octave, so octaves do not repeat
// one lattice. Dividing by the summed amplitudes keeps the result in 0..1. Three octaves weigh
// 0.5, 0.25 and 0.125, with norm 0.875.
float fbm(float x, float y, uint32_t seed, int octaves, int period) {
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * value_noise(x, y, seed + uint32_t(o) * 101u, period);
        norm += amp;
        amp *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        if (period > 0) period *= 2;
    }
    return sum / norm;
}

uint32_t next_u32(Random& r) {
    // This is the splitmix64 step. The state advances by a fixed increment, the mixed 64 bits are
    // computed, and only their upper 32 bits are returned.
    uint64_t z = (r.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 32);
}

float next_unit(Random& r) {
    // The top 24 bits are divided by 2^24. Every result is exactly representable in a float, so
    // the value never rounds up to 1.
    return float(next_u32(r) >> 8) / 16777216.0f;
}

int next_below(Random& r, int n) {
    // For n <= 0 the result is 0 and the state is left unchanged, so later draws are not shifted.
    return n <= 0 ? 0 : int(next_u32(r) % uint32_t(n));
}

float clamp255(float v) {
    return std::clamp(v, 0.0f, 255.0f);
}

float smoothstep(float e0, float e1, float x) {
    // x is clamped to 0..1 relative to the edges, then eased. A value halfway between e0 and e1
    // gives 0.5.
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Rgb mix(const Rgb& a, const Rgb& b, float t) {
    // t is not clamped. t = 0 gives a and t = 1 gives b.
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

quild::Image to_grey(const Canvas& c) {
    quild::Image image;
    image.kind = quild::kImageGrey;
    image.width = c.width;
    image.height = c.height;
    image.grey.resize(std::size_t(c.width) * std::size_t(c.height));
    for (std::size_t i = 0; i < image.grey.size(); ++i)
        image.grey[i] = uint8_t(std::lround(clamp255(c.px[i * std::size_t(c.channels)])));
    return image;
}

quild::Image to_colour(const Canvas& c) {
    quild::Image image;
    image.kind = quild::kImageColour;
    image.width = c.width;
    image.height = c.height;
    image.colour.resize(std::size_t(c.width) * std::size_t(c.height));
    for (std::size_t i = 0; i < image.colour.size(); ++i) {
        const float* p = &c.px[i * std::size_t(c.channels)];
        const float g = p[0];
        const uint32_t r = uint32_t(std::lround(clamp255(p[0])));
        const uint32_t gr = uint32_t(std::lround(clamp255(c.channels == 3 ? p[1] : g)));
        const uint32_t b = uint32_t(std::lround(clamp255(c.channels == 3 ? p[2] : g)));
        // The channels are packed as 0xRRGGBB. A grey canvas repeats its one channel in all three.
        // Red 255, green 128 and blue 0 give 0xFF8000.
        image.colour[i] = r << 16 | gr << 8 | b;
    }
    return image;
}

// This is a separable box filter. Each pass writes into tmp, and the swap then makes that result
// the input of the next pass. After both passes, px holds the blurred picture.
void blur(Canvas& c, int radius) {
    if (radius <= 0) return;
    std::vector<float> tmp(c.px.size());
    const int ch = c.channels;
    // horizontal then vertical running sums, edges clamped
    for (int pass = 0; pass < 2; ++pass) {
        const int len = pass == 0 ? c.width : c.height;
        const int lines = pass == 0 ? c.height : c.width;
        for (int line = 0; line < lines; ++line) {
            for (int k = 0; k < ch; ++k) {
                auto idx = [&](int i) {
                    i = std::clamp(i, 0, len - 1);
                    const int x = pass == 0 ? i : line, y = pass == 0 ? line : i;
                    return (std::size_t(y) * std::size_t(c.width) + std::size_t(x)) * ch + k;
                };
                float sum = 0.0f;
                // This seeds the window sum for position 0. Clamped indices repeat the edge value,
                // so an edge pixel counts several times.
                for (int i = -radius; i <= radius; ++i) sum += c.px[idx(i)];
                for (int i = 0; i < len; ++i) {
                    tmp[idx(i)] = sum / float(2 * radius + 1);
                    // The window slides by one step: the sample entering at i + radius + 1 is
                    // added and the one leaving at i - radius is removed. Each step costs the same
                    // whatever the radius. With radius 1, each output is the sum of 3 samples
                    // divided by 3.
                    sum += c.px[idx(i + radius + 1)] - c.px[idx(i - radius)];
                }
            }
        }
        c.px.swap(tmp);
    }
}

}  // namespace showkit
