// Generated members for the effect tests and benchmarks: image makers, pack
// members, every image the basic and tv effects load (of the kinds and sizes
// they expect), and the helpers that load effects from a generated pack. Most
// patterns are constant over 8 x 8 blocks; tests compare with the decoded
// images, not with these sources.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "show/engine.h"
#include "effects/effects.h"
#include "resources/image.h"
#include "resources/image_encode.h"
#include "resources/pack.h"
#include "support/image_fixture.h"
#include "support/pack_fixture.h"

namespace quild::test {

inline PackMember jpeg_member(const std::string& name, const Image& im) {
    return {name, encode_jpeg(im, 100)};
}

// Lossless, for pictures whose exact bytes matter.
inline PackMember tga_member(const std::string& name, const Image& im) {
    return {name, encode_tga(im)};
}

// One grey value per 8 x 8 block, (bx * kx + by * ky + c) mod 256.
inline Image grey_blocks(int32_t w, int32_t h, int32_t kx, int32_t ky, int32_t c = 0) {
    return make_grey(w, h,
                     [=](int32_t x, int32_t y) { return uint8_t(x / 8 * kx + y / 8 * ky + c); });
}

// A grey logo of w x h: key 127 on a 4-pixel border, `value` inside.
inline Image bordered_logo(int32_t w, int32_t h, uint8_t value) {
    return make_grey(w, h, [=](int32_t x, int32_t y) {
        return (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) ? uint8_t(127) : value;
    });
}

// The tv effect's state block as the deck model sees it.
struct TvBlock {
    int32_t tick_count, last_clean, wipe;
    float clean_chance;
    int32_t logo_up, first_frame;
};

// Logo sizes of the generated tv pack: the variant is deliberately smaller.
inline constexpr int32_t kLogoW = 200, kLogoH = 100, kVariantW = 100, kVariantH = 50;

// The nine tv members. The picture and mask maps send each 8 x 8 block of the
// screen to a texture block; the mask texture is 0 on a checkerboard of 32 x 32
// squares; the snow strip is per-pixel noise; the logos are 127 (the key) on
// their border; the face is reddish (never grey); fade2 holds every value 0-255.
inline std::vector<PackMember> tv_members() {
    auto map = make_grey(640, 960, [](int32_t x, int32_t y) {
        return y < 480 ? uint8_t(x / 8 * 8) : uint8_t((y - 480) / 8 * 8 + x / 64 * 8);
    });
    auto texture = make_grey(256, 256, [](int32_t u, int32_t v) {
        return uint8_t(20 + (u / 8 * 7 + v / 8 * 13) % 220);
    });
    auto mask_texture = make_grey(
        256, 256, [](int32_t u, int32_t v) { return uint8_t(((u / 32 + v / 32) % 2) ? 255 : 0); });
    auto snow = make_grey(640, 1920, [](int32_t x, int32_t y) {
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return uint8_t(h >> 24);
    });
    auto face = make_colour(640, 480, [](int32_t x, int32_t y) {
        return 0x00C80000u | (uint32_t(40 + x / 16 % 60) << 8) | uint32_t(y / 16 % 200);
    });
    auto fade = make_grey(
        640, 480, [](int32_t x, int32_t y) { return uint8_t((x / 16 + y / 16 * 40) % 256); });
    return {
        jpeg_member("QUILD\\TV\\3DMAP2.JPG", map),
        jpeg_member("QUILD\\TV\\3DMAP3_.JPG", map),
        jpeg_member("QUILD\\TV\\3DMAP_TXT.JPG", texture),
        jpeg_member("QUILD\\TV\\3DMAP_TXT_.JPG", mask_texture),
        jpeg_member("QUILD\\TV\\TVNOISE.JPG", snow),
        {"QUILD\\TV\\QUILD_LOGO.TGA", encode_tga(bordered_logo(kLogoW, kLogoH, 230))},
        {"QUILD\\TV\\QUILD_LOGO_.TGA", encode_tga(bordered_logo(kVariantW, kVariantH, 60))},
        jpeg_member("QUILD\\FACE\\FACE.JPG", face),
        jpeg_member("QUILD\\FACE\\FADE2.JPG", fade),
    };
}

// The wave image of "quild": grey, 7490 x `rows`.
inline PackMember wave_member(int32_t rows = 256) {
    return jpeg_member("QUILD\\WAVE.JPG", make_grey(7490, rows, [](int32_t x, int32_t y) {
                           return uint8_t((x / 8 + y / 8) % 256);
                       }));
}

// Loads `entries` in order from the pack at `path` into `engine` (which keeps
// the grey scratch that "quild" makes); returns the first load failure or "".
inline std::string load_effects_from(Engine& engine, const std::string& path,
                                     std::initializer_list<EffectEntry> entries) {
    engine.pack = Pack{};
    engine.pack.path = path;
    engine.status = {};
    pack_read_directory(engine.pack, engine.status);
    CallRecord rec;
    rec.engine = &engine;
    for (EffectEntry entry : entries) entry(kMsgLoad, rec);
    return engine.status.first_error;
}

// Reads the pack at `path` into a fresh engine and sends `entry` message 0;
// returns the first load error.
inline std::string load_effect_from(EffectEntry entry, const std::string& path) {
    Engine e;
    return load_effects_from(e, path, {entry});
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

// An engine with `entries` loaded from a temporary pack of `members`, its
// frames allocated and a call record pointing at it; aborts on a load failure.
// The pack stays on disk while the rig lives, so effects can load again.
struct EffectRig {
    TempPack pack;
    Engine engine;
    CallRecord rec;
    EffectRig(const std::vector<PackMember>& members, std::initializer_list<EffectEntry> entries)
        : pack(members) {
        const std::string error = load_effects_from(engine, pack.path, entries);
        if (!error.empty()) {
            std::fprintf(stderr, "cannot load the effects: %s\n", error.c_str());
            std::abort();
        }
        allocate_frames(engine);
        rec.engine = &engine;
    }
};

}  // namespace quild::test
