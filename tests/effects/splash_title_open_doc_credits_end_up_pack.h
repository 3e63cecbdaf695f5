// Generated members for the splash, title, open, doc and credits effects
// (tests and benchmarks), of the kinds and sizes each expects, and helpers to
// load an effect from a pack, steer the shared generator and grab a frame.
//
// JPEG patterns are constant over 8 x 8 blocks so that they survive encoding
// nearly unchanged; tests compare with the decoded images, never with these
// sources. Pictures whose exact bytes matter are TGA members (lossless).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/engine.h"
#include "effects/effect_pack.h"
#include "effects/effects.h"
#include "support/pack_fixture.h"

namespace quild::test {

inline PackMember tga_picture(const std::string& name, const Image& im) {
    return {name, encode_tga(im)};
}

// One grey value per 8 x 8 block, (bx * kx + by * ky + c) mod 256.
inline Image grey_blocks(int32_t w, int32_t h, int32_t kx, int32_t ky, int32_t c = 0) {
    return make_grey(w, h,
                     [=](int32_t x, int32_t y) { return uint8_t(x / 8 * kx + y / 8 * ky + c); });
}

// A colour photograph whose rows differ every 8 rows and columns every 8.
inline Image colour_blocks(int32_t w, int32_t h, uint32_t base) {
    return make_colour(w, h, [=](int32_t x, int32_t y) {
        return base | (uint32_t(x / 8 * 3 % 256) << 8) | uint32_t(y / 8 * 5 % 256);
    });
}

// A grey logo of w x h: key 127 on a 4-pixel border, `value` inside.
inline Image bordered_logo(int32_t w, int32_t h, uint8_t value) {
    return make_grey(w, h, [=](int32_t x, int32_t y) {
        return (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) ? uint8_t(127) : value;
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
            tga_picture("QUILD\\TITLE\\LOGO.TGA", bordered_logo(kTitleLogoW, kTitleLogoH, 230))};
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
        tga_picture("QUILD\\OPEN\\CROSS.TGA", grey_blocks(640, 480, 3, 3, 20)),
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
        tga_picture("QUILD\\CREDITS\\ORVANE.TGA", main_picture),
        tga_picture("QUILD\\CREDITS\\PELTO.TGA", name_a),
        tga_picture("QUILD\\CREDITS\\TANDREL.TGA", name_b),
        tga_picture("QUILD\\CREDITS\\BRIMWHISTLE.TGA", alt_picture),
    };
}

// Reads the pack at `path` and sends `entry` message 0; returns the first load error.
inline std::string load_effect_from(EffectEntry entry, const std::string& path) {
    Engine e;
    e.pack.path = path;
    pack_read_directory(e.pack, e.status);
    CallRecord rec;
    rec.engine = &e;
    entry(kMsgLoad, rec);
    return e.status.first_error;
}

// A decoded copy of a member, for comparing frames with what the effect loaded.
inline Image reference_image(const std::string& path, const std::string& member) {
    Engine e;
    e.pack.path = path;
    pack_read_directory(e.pack, e.status);
    Image im;
    load_image(e.pack, e.status, member, im);
    return im;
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
