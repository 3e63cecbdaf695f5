// Procedural scenes in place of photographs: a brain, landscapes, a city at
// night, a sunrise sequence, a documentary loop and a turning globe.
#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "font.h"
#include "painters.h"

namespace showkit {
namespace {

// Used for the pendulum and stride cycles, the globe's longitude and the fissure's curve.
constexpr float kPi = 3.14159265358979f;

// The t² easing keeps rows near the top colour for longer and shifts the colour fastest near the
// horizon. Below horizon_y, t clamps to 1, and max(1, ...) avoids dividing by zero. For example,
// with the horizon at 300, row 150 has t = 0.5 and a mix weight of 0.25.
void sky(Canvas& c, const Rgb& top, const Rgb& horizon, int horizon_y) {
    for (int y = 0; y < c.height; ++y) {
        const float t = std::min(1.0f, float(y) / float(std::max(1, horizon_y)));
        const Rgb row = mix(top, horizon, t * t);
        for (int x = 0; x < c.width; ++x) blend(c, x, y, row, 1.0f);
    }
}

// A ridge line: everything below y = base - amplitude * fbm(x) takes `colour`,
// shaded a little darker towards the bottom.
void ridge(Canvas& c, float base, float amplitude, float scale, uint32_t seed, const Rgb& colour) {
    for (int x = 0; x < c.width; ++x) {
        // Sampling fbm along the single row 0.5 gives a one-dimensional profile: the higher the
        // noise, the higher the ridge rises above `base`.
        const float top = base - amplitude * fbm(float(x) / scale, 0.5f, seed, 5);
        for (int y = std::max(0, int(top)); y < c.height; ++y) {
            const float rock = 0.85f + 0.3f * fbm(float(x) / 25.0f, float(y) / 25.0f, seed + 7, 3);
            // The colour darkens by up to 30% over a full canvas height below the ridge top and is
            // modulated by a second, finer rock noise.
            const float shade = (1.0f - 0.3f * float(y - top) / float(c.height)) * rock;
            // The edge term anti-aliases the top pixel. For example, with top = 100.3, row 100
            // gets a coverage of 0.7 and rows below get 1.
            const float edge = std::clamp(float(y) + 1.0f - top, 0.0f, 1.0f);
            blend(c, x, y, {colour[0] * shade, colour[1] * shade, colour[2] * shade}, edge);
        }
    }
}

// A wide glow, with green and blue reduced, is drawn first, and the full-colour disc goes on top
// of it.
void sun(Canvas& c, float x, float y, float r, const Rgb& colour) {
    fill_ellipse(c, x, y, r * 3.0f, r * 3.0f, {colour[0], colour[1] * 0.8f, colour[2] * 0.6f},
                 r * 2.5f);
    fill_ellipse(c, x, y, r, r, colour, 1.5f);
}

// Sea below the horizon with a glittering reflection of the sun at sun_x.
void sea(Canvas& c, int horizon, const Rgb& deep, const Rgb& glint, float sun_x, uint32_t seed) {
    for (int y = horizon; y < c.height; ++y) {
        // depth runs from 0 at the horizon towards 1 at the bottom row, so `horizon` must be less
        // than the canvas height.
        const float depth = float(y - horizon) / float(c.height - horizon);
        for (int x = 0; x < c.width; ++x) {
            // The vertical noise scale grows from 2 to 8 with depth, giving thin ripples near the
            // horizon and broader bands nearer the viewer.
            const float wave =
                value_noise(float(x) / 14.0f, float(y) / (2.0f + 6.0f * depth), seed);
            Rgb v = mix(glint, deep, 0.35f + 0.65f * depth);
            // A Gaussian in x around sun_x, whose width grows from 30 to 150 pixels towards the
            // bottom, so the reflection widens into a column.
            const float near_sun =
                std::exp(-std::pow((float(x) - sun_x) / (30.0f + 120.0f * depth), 2.0f));
            // Only noise peaks above 0.62 glitter. Away from the sun they still move 10% towards
            // the glint colour.
            if (wave > 0.62f) v = mix(v, glint, near_sun * 0.9f + 0.1f);
            blend(c, x, y, v, 1.0f);
        }
    }
}

// The sea is drawn after the sun and covers its lower half below the horizon at row 300.
// sun_height raises the sun's centre above that line.
void sunrise(Canvas& c, float sun_height) {
    sky(c, {40, 40, 110}, {250, 150, 80}, 300);
    sun(c, 380.0f, 300.0f - sun_height, 38.0f, {255, 235, 170});
    ridge(c, 290, 50, 160, 201, {70, 50, 80});
    sea(c, 300, {20, 40, 80}, {255, 200, 140}, 380.0f, 202);
}

// Each tree has a trunk for its lowest quarter and three stacked triangles. Tier 0 is the top: its
// apex is at base - h and it is the narrowest, with a half-width of 0.22h. Tier 2 is lowest and
// widest (0.34h) and has a lighter green.
void tree(Canvas& c, float x, float base, float h, const Rgb& green) {
    fill_rect(c, x - h * 0.04f, base - h * 0.25f, x + h * 0.04f, base, {70, 50, 30});
    for (int k = 0; k < 3; ++k) {
        const float t = float(k);
        fill_triangle(c, x, base - h + t * h * 0.18f, x - h * (0.22f + 0.06f * t),
                      base - h * 0.2f - (2 - t) * h * 0.12f, x + h * (0.22f + 0.06f * t),
                      base - h * 0.2f - (2 - t) * h * 0.12f,
                      {green[0] * (0.8f + 0.1f * t), green[1] * (0.8f + 0.1f * t), green[2]});
    }
}

// Two legs meet at the top. Eleven levels of crossed braces narrow with height, and four red lamps
// sit at 25%, 50%, 75% and 100% of h.
void radio_mast(Canvas& c, float x, float base, float h) {
    const Rgb steel{30, 25, 35};
    draw_line(c, x - h * 0.08f, base, x, base - h, 3.0f, steel);
    draw_line(c, x + h * 0.08f, base, x, base - h, 3.0f, steel);
    for (int k = 1; k < 12; ++k) {
        const float y = base - h * float(k) / 12.0f;
        const float half = h * 0.08f * (1.0f - float(k) / 12.0f);
        draw_line(c, x - half, y, x + half, y - h / 12.0f, 1.5f, steel);
        draw_line(c, x + half, y, x - half, y - h / 12.0f, 1.5f, steel);
    }
    for (int k = 0; k < 4; ++k)
        fill_ellipse(c, x, base - h * (0.25f + 0.25f * float(k)), 4, 4, {255, 40, 30}, 1.5f);
}

}  // namespace

quild::Image paint_brain(const PaintInput&) {
    // The radial glow reaches zero exactly at the corners, since hypot(320, 240) = 400, so its
    // alpha never goes negative.
    Canvas c = make_colour(640, 480, {12, 16, 40});
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            blend(c, x, y, {30, 40, 90},
                  0.6f * (1.0f - std::hypot(x - 320.0f, y - 240.0f) / 400.0f));
    // brain stem and a finely striped cerebellum behind the hemisphere
    fill_ellipse(c, 405, 390, 32, 95, {185, 125, 125}, 2.0f, -0.15f);
    // The cerebellum fills an ellipse centred at (470, 330) with radii 95 × 60. Its stripes run
    // along the rows, bent by ex². An alpha of (1 - e) × 40 fades only the outer 1/40 of the
    // ellipse.
    for (int y = 260; y < 400; ++y) {
        for (int x = 370; x < 570; ++x) {
            const float ex = (float(x) - 470.0f) / 95.0f, ey = (float(y) - 330.0f) / 60.0f;
            const float e = ex * ex + ey * ey;
            if (e > 1.0f) continue;
            const float stripe = 0.5f + 0.5f * std::sin(float(y) * 0.9f + 6.0f * ex * ex);
            const float light = 0.6f + 0.4f * std::sqrt(1.0f - e);
            blend(c, x, y,
                  {(150.0f + 60.0f * stripe) * light, (80.0f + 50.0f * stripe) * light,
                   (90.0f + 50.0f * stripe) * light},
                  std::clamp((1.0f - e) * 40.0f, 0.0f, 1.0f));
        }
    }
    // the hemisphere: folds from rings of noise
    const float cx = 300, cy = 215, rx = 235, ry = 165;
    // The hemisphere uses domain warping: each sample point is shifted by up to 25 pixels along
    // two noise fields before n is read, which makes the folds wind.
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const float ex = (float(x) - cx) / rx, ey = (float(y) - cy) / ry;
            const float e = ex * ex + ey * ey;
            if (e > 1.0f) continue;
            // winding folds: the zero lines of a warped noise field are the sulci
            const float wx = float(x) + 25.0f * fbm(float(x) / 60.0f, float(y) / 60.0f, 212, 3);
            const float wy = float(y) + 25.0f * fbm(float(x) / 60.0f, float(y) / 60.0f, 213, 3);
            const float n = fbm(wx / 20.0f, wy / 20.0f, 211, 3);
            // fold is zero where n = 0.5. Pixels with fold below 0.07 along that contour are drawn
            // dark red as the sulci.
            const float fold = std::fabs(2.0f * n - 1.0f);
            const float rim = std::sqrt(1.0f - e);
            const float light = (0.55f + 0.45f * rim - 0.15f * ey) * (0.8f + 0.4f * fold);
            Rgb v = {235.0f * light, 160.0f * light, 165.0f * light};
            if (fold < 0.07f) v = {110.0f * light, 45.0f * light, 60.0f * light};
            // The alpha scales with ry so that only a thin rim fades. (1 - e) × 115.5 reaches 1
            // once e ≤ 1 - 1/115.5.
            blend(c, x, y, v, std::clamp((1.0f - e) * ry * 0.7f, 0.0f, 1.0f));
        }
    }
    // the lateral fissure
    for (int k = 0; k < 60; ++k) {
        // The fissure is drawn as 60 short 5-pixel segments along a parametric curve, from (180,
        // 250) to about (410, 186).
        const float t0 = float(k) / 60.0f, t1 = float(k + 1) / 60.0f;
        auto px = [](float t) { return 180.0f + 230.0f * t; };
        auto py = [](float t) { return 250.0f - 70.0f * t + 15.0f * std::sin(t * 9.0f); };
        draw_line(c, px(t0), py(t0), px(t1), py(t1), 5.0f, {90, 35, 50});
    }
    return to_colour(c);
}

// The scene is painted back to front: sky, sun, far ridge, mast, near ridge, the station building
// and finally its lit windows.
quild::Image paint_rell(const PaintInput&) {
    // a radio station in the hills at dusk
    Canvas c = make_colour(640, 480, {0, 0, 0});
    sky(c, {30, 30, 80}, {240, 120, 70}, 330);
    sun(c, 470, 320, 26, {255, 210, 150});
    ridge(c, 330, 70, 200, 221, {60, 45, 70});
    radio_mast(c, 200, 370, 300);
    ridge(c, 400, 40, 120, 222, {35, 40, 30});
    fill_rect(c, 140, 350, 260, 395, {50, 40, 40});  // the station building
    // Five lit windows, each 12 pixels wide, with a 22-pixel step.
    for (int k = 0; k < 5; ++k)
        fill_rect(c, 150.0f + float(k) * 22.0f, 362, 162.0f + float(k) * 22.0f, 374,
                  {255, 210, 120});
    return to_colour(c);
}

quild::Image paint_wild1(const PaintInput&) {
    Canvas c = make_colour(640, 480, {0, 0, 0});
    sunrise(c, 60.0f);
    return to_colour(c);
}

quild::Image paint_wild2(const PaintInput&) {
    // mountains with snow under a blue sky
    Canvas c = make_colour(640, 480, {0, 0, 0});
    sky(c, {40, 90, 190}, {180, 210, 240}, 300);
    // Four clouds spaced 150 pixels apart, with their heights alternating between 70 and 95.
    for (int k = 0; k < 4; ++k)
        fill_ellipse(c, 100.0f + 150.0f * float(k), 70.0f + 25.0f * float(k % 2), 70, 22,
                     {245, 245, 250}, 12.0f);
    ridge(c, 320, 230, 150, 231, {110, 110, 130});
    // This repeats the ridge top from the line above, with the same seed, scale and amplitude, so
    // the snow sits exactly on the rock. Only peaks above row 230 get snow: a top at 150 gets 48
    // rows of it.
    for (int x = 0; x < 640; ++x) {  // snow on the peaks: deeper the higher the peak
        const float top = 320 - 230 * fbm(float(x) / 150.0f, 0.5f, 231, 5);
        const float depth = std::max(0.0f, 230.0f - top) * 0.6f;
        for (int y = std::max(0, int(top)); y < int(top + depth); ++y)
            blend(c, x, y, {240, 240, 250}, 0.9f);
    }
    ridge(c, 400, 60, 90, 232, {50, 90, 50});
    return to_colour(c);
}

quild::Image paint_wild3(const PaintInput&) {
    // a city at night
    Canvas c = make_colour(640, 480, {0, 0, 0});
    sky(c, {5, 5, 25}, {60, 30, 70}, 400);
    // The fixed seed gives the same stars and skyline on every build. The stars and the buildings
    // draw from one sequence, so changing the star count changes the buildings as well.
    Random r{0xC17Eu};
    // 120 stars in the top 250 rows, at random strengths from half to full.
    for (int k = 0; k < 120; ++k)
        blend(c, next_below(r, 640), next_below(r, 250), {255, 255, 230},
              0.5f + 0.5f * next_unit(r));
    fill_ellipse(c, 520, 80, 30, 30, {240, 240, 210}, 1.5f);
    // Layer 0 holds the tall, darker buildings at the back. Layer 1 holds shorter, lighter ones
    // drawn over them.
    for (int layer = 0; layer < 2; ++layer) {
        float x = -10.0f;
        // Buildings are laid left to right from x = -10 with 4-pixel gaps until x passes 650, so
        // each row covers the full width.
        while (x < 650.0f) {
            const float w = 30.0f + float(next_below(r, 50));
            const float h = (layer == 0 ? 150.0f : 60.0f) + float(next_below(r, 200));
            const float shade = layer == 0 ? 25.0f : 45.0f;
            fill_rect(c, x, 480.0f - h, x + w, 479, {shade, shade, shade + 10.0f});
            // Windows start 10 rows below the roof on a 10 × 14 grid. A window is lit when
            // next_below(r, 3) returns 0.
            for (float wy = 490.0f - h; wy < 470.0f; wy += 14.0f)
                for (float wx = x + 5.0f; wx < x + w - 8.0f; wx += 10.0f)
                    if (next_below(r, 3) == 0)
                        fill_rect(c, wx, wy, wx + 5.0f, wy + 7.0f, {255, 220, 130});
            x += w + 4.0f;
        }
    }
    return to_colour(c);
}

quild::Image paint_wild4(const PaintInput&) {
    // hills, trees and a meadow of flowers
    Canvas c = make_colour(640, 480, {0, 0, 0});
    sky(c, {90, 160, 230}, {220, 235, 250}, 250);
    sun(c, 110, 80, 30, {255, 250, 210});
    ridge(c, 260, 60, 180, 241, {80, 140, 70});
    // The trees stand on the far hill, with bases between rows 250 and 289.
    Random r{0x7EEEu};
    for (int k = 0; k < 14; ++k)
        tree(c, float(next_below(r, 640)), 250.0f + float(next_below(r, 40)),
             80.0f + float(next_below(r, 60)), {40, 110, 50});
    ridge(c, 330, 25, 200, 242, {100, 170, 60});
    // The flower radius grows with y, from about 3.65 at row 330 to 4.4 at the bottom, which gives
    // a sense of depth. The colours cycle with k % 3.
    for (int k = 0; k < 600; ++k) {
        const float x = float(next_below(r, 640)), y = 330.0f + float(next_below(r, 150));
        const Rgb petal = k % 3 == 0   ? Rgb{250, 240, 90}
                          : k % 3 == 1 ? Rgb{240, 80, 90}
                                       : Rgb{250, 250, 250};
        fill_ellipse(c, x, y, 2.0f + y / 200.0f, 2.0f + y / 200.0f, petal, 1.0f);
    }
    return to_colour(c);
}

quild::Image paint_wild5(const PaintInput&) {
    // desert dunes under a hot sky
    Canvas c = make_colour(640, 480, {0, 0, 0});
    sky(c, {200, 120, 60}, {250, 210, 140}, 220);
    sun(c, 500, 110, 34, {255, 245, 200});
    // Four dunes drawn back to front. Each one has a lower base (230, 295, 360, 425), a smaller
    // amplitude, a shorter scale, its own seed and a darker colour.
    for (int k = 0; k < 4; ++k)
        ridge(c, 230.0f + 65.0f * float(k), 70.0f - 10.0f * float(k), 220.0f - 30.0f * float(k),
              251 + uint32_t(k),
              {230.0f - 25.0f * float(k), 160.0f - 25.0f * float(k), 90.0f - 15.0f * float(k)});
    // Two triangles share the edge from (210, 170) to (280, 250), forming a lit face and a shaded
    // face.
    fill_triangle(c, 140, 250, 210, 170, 280, 250, {170, 120, 70});
    fill_triangle(c, 210, 170, 280, 250, 240, 250, {130, 85, 50});
    return to_colour(c);
}

quild::Image paint_title_frames(const PaintInput&) {
    // ten frames of a sunrise over the sea
    Canvas c = make_colour(640, 4800, {0, 0, 0});
    // Ten frames of 480 rows fill the 4800-row canvas.
    for (int f = 0; f < 10; ++f) {
        Canvas frame = make_colour(640, 480, {0, 0, 0});
        // The sun's height runs from -20 to 142. In frame 0 the sun is centred below the horizon,
        // and in frame 9 it stands 142 rows above it.
        sunrise(frame, -20.0f + 18.0f * float(f));
        // The offset counts floats, three per pixel, so frame f starts at f × 640 × 480 × 3.
        std::copy(frame.px.begin(), frame.px.end(),
                  c.px.begin() + std::ptrdiff_t(f) * 640 * 480 * 3);
    }
    return to_colour(c);
}

quild::Image paint_doc_frames(const PaintInput&) {
    // nine frames of old film: a man walks past a house while a pendulum swings
    Canvas c = make_canvas(320, 2160, 1);
    // The fixed seed makes the grain and scratches the same on every build. The frames draw from
    // this one sequence in turn.
    Random r{0xD0Cu};
    // Nine frames of 240 rows fill the 2160-row canvas.
    for (int f = 0; f < 9; ++f) {
        Canvas fr = make_canvas(320, 240, 1, 150.0f);
        fill_rect(fr, 0, 170, 319, 239, grey_rgb(95));               // street
        fill_rect(fr, 180, 50, 300, 170, grey_rgb(120));             // house
        fill_triangle(fr, 170, 50, 240, 10, 310, 50, grey_rgb(70));  // roof
        fill_rect(fr, 200, 80, 230, 110, grey_rgb(40));              // window
        fill_rect(fr, 255, 110, 280, 170, grey_rgb(55));             // door
        // The pendulum swings ±0.5 radians and makes one full cycle over the nine frames.
        const float swing = 0.5f * std::sin(2.0f * kPi * float(f) / 9.0f);
        draw_line(fr, 80, 20, 80.0f + 50.0f * std::sin(swing), 20.0f + 50.0f * std::cos(swing),
                  2.0f, grey_rgb(30));
        fill_ellipse(fr, 80.0f + 50.0f * std::sin(swing), 20.0f + 50.0f * std::cos(swing), 7, 7,
                     grey_rgb(30));
        // the walker: head, body, swinging arms and legs
        const float x = 20.0f + 25.0f * float(f), step = std::sin(2.0f * kPi * float(f) / 4.5f);
        const Rgb ink = grey_rgb(25);
        // The walker moves 25 pixels per frame, from x = 20 to 220. The stride completes two
        // cycles over the nine frames.
        fill_ellipse(fr, x, 118, 8, 9, ink);
        draw_line(fr, x, 126, x, 160, 5.0f, ink);
        draw_line(fr, x, 160, x + 14.0f * step, 190, 4.0f, ink);
        draw_line(fr, x, 160, x - 14.0f * step, 190, 4.0f, ink);
        draw_line(fr, x, 134, x - 12.0f * step, 155, 3.0f, ink);
        draw_line(fr, x, 134, x + 12.0f * step, 155, 3.0f, ink);
        // grain, scratches and a vignette
        const int scratch = next_below(r, 320);
        for (int y = 0; y < 240; ++y) {
            for (int xx = 0; xx < 320; ++xx) {
                float* p = at(fr, xx, y);
                // The grain adds ±15, and the vignette darkens by 0.6·v². At the corners v = 1, so
                // they keep 40% of their value.
                const float v = std::hypot(float(xx) - 160.0f, float(y) - 120.0f) / 200.0f;
                *p = (*p + (next_unit(r) - 0.5f) * 30.0f) * (1.0f - 0.6f * v * v);
                // The scratch is written after the grain and vignette, so its column stays at
                // exactly 220.
                if (xx == scratch) *p = 220.0f;
            }
        }
        std::copy(fr.px.begin(), fr.px.end(), c.px.begin() + std::ptrdiff_t(f) * 320 * 240);
    }
    return to_grey(c);
}

quild::Image paint_rot_strip(const PaintInput&) {
    // 40 frames of a turning globe, one per block of 256 rows (241 used)
    Canvas c = make_canvas(320, 10240, 1);
    Random r{0x610Bu};
    // 40 frames in blocks of 256 rows fill the 10240-row canvas.
    for (int k = 0; k < 40; ++k) {
        const int top = k * 256;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 320; ++x) *at(c, x, top + y) = 8.0f;
        // Stars go on the dark background first. Those inside the disc are then painted over by
        // the globe.
        for (int s = 0; s < 50; ++s)
            *at(c, next_below(r, 320), top + next_below(r, 241)) =
                120.0f + float(next_below(r, 130));
        const float spin = float(k) / 40.0f;
        for (int y = 0; y < 241; ++y) {
            for (int x = 0; x < 320; ++x) {
                // The disc has radius 108 and is centred at (160, 120), so it fits within the 241
                // rows used.
                const float nx = (float(x) - 160.0f) / 108.0f, ny = (float(y) - 120.0f) / 108.0f;
                const float rr = nx * nx + ny * ny;
                if (rr > 1.0f) continue;
                const float nz = std::sqrt(1.0f - rr);
                const float lat = std::asin(ny);
                // spin adds 1/40 of a turn per frame, and floor wraps the longitude into 0..1. The
                // 40 frames therefore make exactly one turn and loop without a jump.
                float lon = std::atan2(nx, nz) / (2.0f * kPi) + spin;
                lon -= std::floor(lon);
                const float land = fbm(lon * 8.0f, (lat / kPi + 0.5f) * 4.0f, 261, 5, 8);
                // The light comes from the front, upper left, with a floor of 0.35 on the unlit
                // side.
                const float light =
                    0.35f + 0.65f * std::max(0.0f, nz * 0.8f - nx * 0.3f - ny * 0.3f);
                // Noise above 0.52 is land, bright at 200 and darker as the noise rises;
                // everything else is sea at 70. The next line adds up to 40 more towards the rim,
                // where nz falls to 0.
                const float base = land > 0.52f ? 200.0f - 80.0f * (land - 0.52f) : 70.0f;
                *at(c, x, top + y) = clamp255(base * light + 40.0f * (1.0f - nz) * (1.0f - nz));
            }
        }
    }
    return to_grey(c);
}

}  // namespace showkit
