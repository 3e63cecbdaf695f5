// Portraits, face strips, the turning head, head masks and the start-up picture.
#include <cmath>

#include "canvas.h"
#include "face.h"
#include "font.h"
#include "painters.h"

namespace showkit {
namespace {

// Used to turn the head through half a circle of sine across the headrot frames.
constexpr float kPi = 3.14159265358979f;

// A studio backdrop: a vertical gradient with a soft light behind the sitter.
Canvas backdrop(int w, int h, int channels, const Rgb& top, const Rgb& bottom, const Rgb& light) {
    // Rows are graded from top to bottom, and dividing by h - 1 makes the last row exactly
    // `bottom`, so h must be above 1. A soft ellipse of light is then laid over the gradient.
    Canvas c = make_canvas(w, h, channels);
    for (int y = 0; y < h; ++y) {
        const Rgb row = mix(top, bottom, float(y) / float(h - 1));
        for (int x = 0; x < w; ++x) blend(c, x, y, row, 1.0f);
    }
    // The light sits a little left of centre and above the middle (42% across, 40% down), behind
    // where the sitter's head goes.
    fill_ellipse(c, float(w) * 0.42f, float(h) * 0.4f, float(w) * 0.35f, float(h) * 0.4f, light,
                 float(w) * 0.25f);
    return c;
}

// Each sitter is a fixed style, so every member repaints identically on each build. The strips and
// the turning head start from these and change single fields.
FaceStyle first_sitter() {
    FaceStyle s;
    s.skin = {226, 182, 152};
    s.hair = {58, 34, 24};
    s.iris = {60, 105, 165};
    s.lips = {190, 75, 85};
    s.clothes = {120, 30, 45};
    s.hair_length = 0.9f;
    return s;
}

FaceStyle second_sitter() {
    FaceStyle s;
    s.skin = {200, 150, 115};
    s.hair = {35, 30, 28};
    s.iris = {80, 120, 70};
    s.lips = {160, 90, 80};
    s.clothes = {40, 70, 60};
    s.hair_length = 0.1f;
    s.beard = true;
    return s;
}

FaceStyle third_sitter() {
    FaceStyle s;
    s.skin = {240, 205, 180};
    s.hair = {200, 160, 90};
    s.iris = {90, 70, 50};
    s.lips = {200, 110, 110};
    s.clothes = {200, 200, 210};
    s.hair_length = 0.5f;
    return s;
}

// Face strips: three heads of 584 rows each, top to bottom.
quild::Image face_strip(const FaceStyle (&styles)[3], uint32_t seed) {
    // 1752 = 3 × 584. The noise background is filled first, then each face is centred 270 rows
    // into its band; for example, k = 1 puts the centre at row 854.
    Canvas c = make_canvas(640, 1752, 1);
    for (int y = 0; y < 1752; ++y)
        for (int x = 0; x < 640; ++x)
            *at(c, x, y) = 30.0f + 50.0f * fbm(float(x) / 90.0f, float(y) / 90.0f, seed, 4);
    for (int k = 0; k < 3; ++k) draw_face(c, 320.0f, 584.0f * float(k) + 270.0f, 200.0f, styles[k]);
    return to_grey(c);
}

// Draws a white tilted ellipse for the head, plus a rectangle for the neck and shoulders from 120
// to 260 rows below the centre. `top` shifts everything down; every caller here passes 0.
void head_mask(Canvas& c, float top, float cy, float angle) {
    fill_ellipse(c, 190.0f, top + cy, 125.0f, 170.0f, grey_rgb(255), 1.0f, angle);
    fill_rect(c, 140.0f, top + cy + 120.0f, 240.0f, top + cy + 260.0f, grey_rgb(255));
}

}  // namespace

quild::Image paint_face_photo(const PaintInput&) {
    Canvas c = backdrop(640, 480, 3, {70, 85, 110}, {30, 35, 50}, {120, 135, 160});
    draw_face(c, 320.0f, 215.0f, 150.0f, first_sitter());
    return to_colour(c);
}

quild::Image paint_face2_photo(const PaintInput&) {
    Canvas c = backdrop(640, 480, 3, {60, 100, 90}, {25, 45, 40}, {110, 150, 130});
    FaceStyle s = second_sitter();
    s.mouth_open = 0.3f;
    draw_face(c, 320.0f, 215.0f, 150.0f, s);
    return to_colour(c);
}

quild::Image paint_splash_head(const PaintInput&) {
    Canvas c = backdrop(640, 480, 1, grey_rgb(40), grey_rgb(10), grey_rgb(70));
    FaceStyle s = first_sitter();
    // The yaw turns the head. The head sits on the left, leaving the column around x = 470 free
    // for the three lines of text.
    s.yaw = 0.35f;
    draw_face(c, 190.0f, 220.0f, 130.0f, s);
    draw_text_centred(c, "ORVANE", 470, 150, 8, grey_rgb(235));
    draw_text_centred(c, "QUILD", 470, 230, 8, grey_rgb(235));
    draw_text_centred(c, "LOADING...", 470, 340, 3, grey_rgb(160));
    return to_grey(c);
}

quild::Image paint_fface_strip1(const PaintInput&) {
    FaceStyle a = first_sitter(), b = second_sitter(), d = third_sitter();
    b.yaw = -0.3f;
    d.eyes_open = 0.0f;
    const FaceStyle styles[3] = {a, b, d};
    return face_strip(styles, 151);
}

quild::Image paint_fface_strip2(const PaintInput&) {
    FaceStyle a = third_sitter(), b = first_sitter(), d = second_sitter();
    a.yaw = 0.4f;
    b.mouth_open = 0.8f;
    b.eyes_open = 0.3f;
    d.yaw = 0.2f;
    const FaceStyle styles[3] = {a, b, d};
    return face_strip(styles, 152);
}

quild::Image paint_headrot_frames(const PaintInput&) {
    // 29 frames of 640 x 496; the head turns from one profile to the other
    Canvas c = make_canvas(640, 29 * 496, 1);
    // 29 frames of 496 rows give the table's height of 14384. The same style is reused, and only
    // the yaw changes from frame to frame.
    FaceStyle s = second_sitter();
    s.skin = {235, 200, 175};
    s.shoulders = false;
    for (int f = 0; f < 29; ++f) {
        const float top = float(f * 496);
        for (int y = 0; y < 496; ++y)
            for (int x = 0; x < 640; ++x)
                *at(c, x, int(top) + y) =
                    20.0f + 30.0f * fbm(float(x) / 70.0f, float(y) / 70.0f, 161, 3);
        // The yaw follows a half sine wave from -0.95 at f = 0 to +0.95 at f = 28. At f = 14,
        // sin(0) = 0, so the head faces forward.
        s.yaw = 0.95f * std::sin(-kPi / 2.0f + kPi * float(f) / 28.0f);
        // draw into a frame-sized canvas so the head never spills into its neighbours
        Canvas frame = make_canvas(640, 496, 1);
        // The frame starts as a copy of its already painted noise band, so the face is drawn over
        // that background. The frame is then copied back to the same offset.
        std::copy(c.px.begin() + std::ptrdiff_t(top * 640.0f),
                  c.px.begin() + std::ptrdiff_t((top + 496.0f) * 640.0f), frame.px.begin());
        draw_face(frame, 320.0f, 230.0f, 185.0f, s);
        std::copy(frame.px.begin(), frame.px.end(), c.px.begin() + std::ptrdiff_t(top * 640.0f));
    }
    return to_grey(c);
}

quild::Image paint_head_masks(const PaintInput&) {
    // 16 masks of 380 x 496: a head that nods down and sinks
    Canvas c = make_canvas(380, 16 * 496, 1);
    // 16 masks of 496 rows give the table's height of 7936.
    for (int k = 0; k < 16; ++k) {
        Canvas frame = make_canvas(380, 496, 1);
        // Each mask moves the head centre down 12 rows and tilts it 0.035 further. Mask 15, for
        // example, has its centre at row 360 and an angle of 0.525.
        head_mask(frame, 0.0f, 180.0f + 12.0f * float(k), 0.035f * float(k));
        std::copy(frame.px.begin(), frame.px.end(), c.px.begin() + std::ptrdiff_t(k) * 380 * 496);
    }
    quild::Image image = to_grey(c);
    // Thresholding at 128 turns the soft edges into pure 0 or 255.
    for (auto& v : image.grey) v = v >= 128 ? 255 : 0;  // hard masks
    return image;
}

quild::Image paint_head_mask_b1(const PaintInput&) {
    Canvas c = make_canvas(380, 480, 1);
    head_mask(c, 0.0f, 400.0f, 0.6f);
    quild::Image image = to_grey(c);
    for (auto& v : image.grey) v = v >= 128 ? 255 : 0;
    return image;
}

quild::Image paint_head_mask_b2(const PaintInput&) {
    Canvas c = make_canvas(380, 480, 1);
    // With the centre at row 560 the head starts below the 480-row canvas, so only its upper part
    // reaches in.
    head_mask(c, 0.0f, 560.0f, 0.7f);  // only the crown is left at the bottom
    quild::Image image = to_grey(c);
    for (auto& v : image.grey) v = v >= 128 ? 255 : 0;
    return image;
}

}  // namespace showkit
