// Generated members for the splash, title, open, doc and credits effects
// (tests and benchmarks), of the kinds and sizes each expects, and helpers to
// steer the shared generator and grab a frame.
//
// JPEG patterns are constant over 8 x 8 blocks so that they survive encoding
// nearly unchanged; tests compare with the decoded images, never with these
// sources. Pictures whose exact bytes matter are TGA members (lossless).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "effects/effect_pack.h"

namespace quild::test {

// A colour photograph whose rows differ every 8 rows and columns every 8.
inline Image colour_blocks(int32_t w, int32_t h, uint32_t base) {
    return make_colour(w, h, [=](int32_t x, int32_t y) {
        return base | (uint32_t(x / 8 * 3 % 256) << 8) | uint32_t(y / 8 * 5 % 256);
    });
}

inline constexpr int32_t kTitleLogoW = 200, kTitleLogoH = 100;

inline std::vector<PackMember> splash_members() {
    return {jpeg_member("QUILD\\SPLASH\\CLEAR.JPG", grey_blocks(640, 480, 1, 80))};
}

// Ten frames whose red byte tells them apart.
inline std::vector<PackMember> title_members() {
    auto frames = make_colour(640, 4800, [](int32_t x, int32_t y) {
        return (uint32_t(y / 480 * 25 + 10) << 16) | (uint32_t(x / 8 * 3 % 256) << 8) |
               uint32_t(y % 480 / 8 * 4);
    });
    return {jpeg_member("QUILD\\TITLE\\SEBE.JPG", frames),
            tga_member("QUILD\\TITLE\\LOGO.TGA", bordered_logo(kTitleLogoW, kTitleLogoH, 230))};
}

// The scan pattern's bytes are 0x20 or 0x60 per block, far from the 0x40 bit edge.
inline std::vector<PackMember> open_members() {
    auto pattern = make_grey(640, 1152, [](int32_t x, int32_t y) {
        return uint8_t(((x / 8 * 7 + y / 8 * 3) % 5 < 2) ? 0x60 : 0x20);
    });
    return {
        jpeg_member("QUILD\\FACE\\FACE.JPG", colour_blocks(640, 480, 0xC00000u)),
        jpeg_member("QUILD\\FACE\\FACE2.JPG", colour_blocks(640, 480, 0x300000u)),
        jpeg_member("QUILD\\FACE\\FADE.JPG", grey_blocks(640, 480, 1, 80)),
        jpeg_member("QUILD\\FACE\\FADE2.JPG", grey_blocks(640, 480, 80, 1)),
        jpeg_member("QUILD\\OPEN\\T.JPG", pattern),
        jpeg_member("QUILD\\OPEN\\SHIFT.JPG", grey_blocks(16, 16, 40, 40)),
        tga_member("QUILD\\OPEN\\CROSS.TGA", grey_blocks(640, 480, 3, 3, 20)),
    };
}

// Nine film frames, each a different block pattern; a photograph whose rows
// change every row so that a shifted strip shows.
inline std::vector<PackMember> doc_members() {
    auto film = make_grey(320, 2160, [](int32_t x, int32_t y) {
        return uint8_t(y / 240 * 27 + x / 8 * 5 + y % 240 / 8 * 3);
    });
    auto photo = make_colour(640, 480, [](int32_t x, int32_t y) {
        return 0x800000u | (uint32_t(y / 2) << 8) | uint32_t(x / 8 * 3 % 256);
    });
    return {jpeg_member("QUILD\\DOC\\DOC.JPG", film), jpeg_member("QUILD\\DOC\\RELL.JPG", photo)};
}

// Main pictures hold 10-59 and 60-95 (inverted 196-245 and 160-195), so the
// name markers stand out: the first name is transparent (255) but for an 8 x 8
// block of 100 at its top left, the second (key 0) but for a block of 120 at
// columns 8-15.
inline constexpr int32_t kNameBHeight = 60;
inline constexpr uint8_t kMarkerA = 100, kMarkerB = 120;

inline std::vector<PackMember> credits_members() {
    auto main_picture =
        make_grey(640, 480, [](int32_t x, int32_t y) { return uint8_t(10 + (x + y * 3) % 50); });
    auto alt_picture =
        make_grey(640, 480, [](int32_t x, int32_t y) { return uint8_t(60 + (x * 3 + y) % 36); });
    auto name_a = make_grey(
        640, 480, [](int32_t x, int32_t y) { return x < 8 && y < 8 ? kMarkerA : uint8_t(255); });
    auto name_b = make_grey(640, kNameBHeight, [](int32_t x, int32_t y) {
        return x >= 8 && x < 16 && y < 8 ? kMarkerB : uint8_t(0);
    });
    return {
        tga_member("QUILD\\CREDITS\\ORVANE.TGA", main_picture),
        tga_member("QUILD\\CREDITS\\PELTO.TGA", name_a),
        tga_member("QUILD\\CREDITS\\TANDREL.TGA", name_b),
        tga_member("QUILD\\CREDITS\\BRIMWHISTLE.TGA", alt_picture),
    };
}

// A generator state whose next draws satisfy `want` (given a copy to draw from).
inline bool seed_for(const std::function<bool(Rng)>& want, Rng& out) {
    for (uint32_t seed = 1; seed < 1000000; ++seed)
        if (want(Rng{seed})) {
            out = Rng{seed};
            return true;
        }
    return false;
}

// The frame buffer's 640 x 480 pixels.
inline std::vector<uint32_t> frame_of(const Engine& engine) {
    return std::vector<uint32_t>(engine.frame_buffer.begin(),
                                 engine.frame_buffer.begin() + kFramePixels);
}

}  // namespace quild::test
