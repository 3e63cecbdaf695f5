// Logos and credits pictures, lettered with the built-in font. Keyed pictures
// are drawn with hard-edged glyphs in values other than their key, so the key
// byte appears only where the picture is meant to be transparent.
#include <cmath>

#include "canvas.h"
#include "font.h"
#include "painters.h"

namespace showkit {
namespace {

constexpr const char* kTitle = "ORVANE QUILD";

// Credit names of the show (our own invention).
constexpr const char* kPicturesBy = "MIRA KESTEL";
constexpr const char* kMotionBy = "JONAH VEIL";
constexpr const char* kSoundBy = "ODA BRENNIK";

Canvas dark_panel(uint32_t seed) {
    Canvas c = make_canvas(640, 480, 1);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            *at(c, x, y) = 25.0f + 30.0f * fbm(float(x) / 120.0f, float(y) / 120.0f, seed, 3) +
                           (y % 4 == 0 ? -10.0f : 0.0f);
    return c;
}

}  // namespace

quild::Image paint_tv_logo(const PaintInput&) {
    Canvas c = make_canvas(480, 120, 1, 127.0f);
    fill_rect(c, 20, 14, 459, 17, grey_rgb(255));
    fill_rect(c, 20, 102, 459, 105, grey_rgb(255));
    draw_text_outlined(c, kTitle, 240, 38, 6, grey_rgb(255), grey_rgb(0), 3);
    return to_grey(c);
}

quild::Image paint_tv_logo_variant(const PaintInput&) {
    // the same logo in negative, one pixel lower: it reads as an after-image
    Canvas c = make_canvas(480, 120, 1, 127.0f);
    fill_rect(c, 20, 15, 459, 18, grey_rgb(0));
    fill_rect(c, 20, 103, 459, 106, grey_rgb(0));
    draw_text_outlined(c, kTitle, 240, 39, 6, grey_rgb(0), grey_rgb(255), 3);
    return to_grey(c);
}

quild::Image paint_title_logo(const PaintInput&) {
    Canvas c = make_canvas(600, 160, 1, 127.0f);
    draw_text_outlined(c, kTitle, 300, 22, 7, grey_rgb(255), grey_rgb(0), 4);
    draw_text_outlined(c, "A LIVE AUDIOVISUAL SHOW", 300, 110, 3, grey_rgb(225), grey_rgb(0), 2);
    return to_grey(c);
}

quild::Image paint_credits_main(const PaintInput&) {
    Canvas c = dark_panel(301);
    draw_text_centred(c, kTitle, 320, 50, 6, grey_rgb(240));
    fill_rect(c, 120, 115, 520, 118, grey_rgb(180));
    const char* lines[][2] = {
        {"PICTURES", kPicturesBy}, {"MOTION", kMotionBy}, {"SOUND", kSoundBy}};
    for (int k = 0; k < 3; ++k) {
        draw_text_centred(c, lines[k][0], 320, 150 + k * 90, 3, grey_rgb(150));
        draw_text_centred(c, lines[k][1], 320, 178 + k * 90, 5, grey_rgb(235));
    }
    draw_text_centred(c, "MMXXVI", 320, 430, 3, grey_rgb(120));
    return to_grey(c);
}

quild::Image paint_credits_name1(const PaintInput&) {
    // 255 is transparent: white letters are drawn at 235 with a black rim
    Canvas c = make_canvas(640, 480, 1, 255.0f);
    draw_text_outlined(c, kPicturesBy, 320, 200, 8, grey_rgb(235), grey_rgb(0), 3);
    draw_text_outlined(c, "PICTURES", 320, 280, 3, grey_rgb(200), grey_rgb(0), 2);
    return to_grey(c);
}

quild::Image paint_credits_name2(const PaintInput&) {
    // 0 is transparent: the rim is a dark grey, never 0
    Canvas c = make_canvas(640, 480, 1, 0.0f);
    draw_text_outlined(c, kMotionBy, 320, 330, 8, grey_rgb(250), grey_rgb(40), 3);
    draw_text_outlined(c, "MOTION", 320, 410, 3, grey_rgb(210), grey_rgb(40), 2);
    return to_grey(c);
}

quild::Image paint_credits_alt(const PaintInput&) {
    // the music credit, with a band of level meters across the top rows
    Canvas c = dark_panel(302);
    for (int k = 0; k < 32; ++k) {
        const float level = 0.5f + 0.5f * std::sin(float(k) * 0.7f) * std::cos(float(k) * 0.23f);
        const float x = 16.0f + float(k) * 19.0f;
        for (float y = 160.0f; y > 160.0f - 140.0f * level; y -= 6.0f)
            fill_rect(c, x, y - 4.0f, x + 14.0f, y, grey_rgb(y < 60.0f ? 250.0f : 170.0f));
    }
    draw_text_centred(c, "MUSIC", 320, 210, 6, grey_rgb(240));
    draw_text_centred(c, kSoundBy, 320, 290, 5, grey_rgb(220));
    draw_text_centred(c, "BRIMWHISTLE", 320, 370, 3, grey_rgb(150));
    return to_grey(c);
}

}  // namespace showkit
