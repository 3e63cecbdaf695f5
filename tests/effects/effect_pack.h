// Generated members for the effect tests and benchmarks: image makers, pack
// members, every image the basic and tv effects load (of the kinds and sizes
// they expect), and the helpers that load effects from a generated pack and
// call one of them. Most patterns are constant over 8 x 8 blocks; tests compare
// with the decoded images, not with these sources.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "effect_api/image_cache.h"
#include "effects/effects.h"
#include "mixer/mixer.h"
#include "resources/image.h"
#include "resources/image_encode.h"
#include "resources/pack.h"
#include "show/engine.h"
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

// The entry of the default table's effect called `name` (aborts when there is none).
inline const EffectEntry& effect_named(std::string_view name) {
    const EffectEntry* entry = find_effect(name);
    if (entry == nullptr) {
        std::fprintf(stderr, "no effect %.*s\n", int(name.size()), name.data());
        std::abort();
    }
    return *entry;
}

// Effects of the default table loaded from a pack as a show loads them: one
// image cache, each effect's per-show data, the last one the effect under test.
struct LoadedShow {
    Pack pack;
    LoadStatus status;
    ImageCache images;
    std::vector<EffectInstance> effects;  // in load order
    std::vector<const char*> names;       // their names

    // Reads the pack at `path` afresh (a new cache and status) and loads the
    // named effects in order; returns the first load failure or "".
    std::string load(const std::string& path, std::initializer_list<const char*> names) {
        open(path);
        return add(names);
    }
    // Reads the pack at `path` with a new cache and status and no effects.
    void open(const std::string& path) {
        pack = Pack{};
        pack.path = path;
        status = {};
        images = ImageCache{};
        effects.clear();
        names.clear();
        pack_read_directory(pack, status);
    }
    // Puts a picture in the cache, as if an effect had read it.
    void install(std::string_view member, Image image) {
        images.pictures[pack_lookup_name(member)] = std::move(image);
    }
    // Loads the named effects after those loaded so far; the first failure or "".
    std::string add(std::initializer_list<const char*> more) {
        for (const char* name : more) {
            const EffectEntry& entry = effect_named(name);
            effects.emplace_back(entry);
            names.push_back(name);
            entry.load(effects.back().data(), LoadContext{pack, status, images, name});
        }
        return status.first_error;
    }
    // Loads the last effect again into fresh per-show data, with a new status
    // and the same cache; the first failure or "".
    std::string reload() {
        status = {};
        const EffectEntry& entry = *effect().entry();
        effect() = EffectInstance(entry);
        entry.load(effect().data(), LoadContext{pack, status, images, names.back()});
        return status.first_error;
    }

    EffectInstance& effect() { return effects.back(); }
    template <class Shared>
    Shared& shared() {
        return *static_cast<Shared*>(effect().data());
    }
    // The picture the cache holds for `member` (aborts when it holds none).
    const Image& picture(std::string_view member) const {
        auto it = images.pictures.find(pack_lookup_name(member));
        if (it == images.pictures.end()) {
            std::fprintf(stderr, "no picture %.*s\n", int(member.size()), member.data());
            std::abort();
        }
        return it->second;
    }
};

// Loads `names` in order from the pack at `path` into `show`; the first load
// failure or "".
inline std::string load_effects_from(LoadedShow& show, const std::string& path,
                                     std::initializer_list<const char*> names) {
    return show.load(path, names);
}

// Loads the effect `name` alone from the pack at `path` into a show of its
// own; returns the first load failure.
inline std::string load_effect_from(const char* name, const std::string& path) {
    LoadedShow show;
    return show.load(path, {name});
}

// Sends `message` to `effect` on `block` with the frames, generator and show
// time of `engine` and the input record `input`, as a deck call on deck 0 does.
inline void call_effect(Engine& engine, EffectInstance& effect, std::vector<uint8_t>& block,
                        const InputRecord& input, uint8_t message, uint8_t ticks = 0) {
    FrameContext frame = frame_context(engine.mixer, mixer_frames(engine), 0, block.data());
    frame.input = &input;
    frame.ticks = ticks;
    effect.entry()->call(message, effect.data(), frame);
}

// A fresh block of `effect`, reset with the generator of `engine`.
inline std::vector<uint8_t> reset_block(Engine& engine, EffectInstance& effect,
                                        const InputRecord& input) {
    std::vector<uint8_t> block(size_t(effect.entry()->state_size), 0);
    call_effect(engine, effect, block, input, kMsgReset);
    return block;
}

// A decoded copy of a member, for comparing frames with what the effect loaded.
inline Image reference_image(const std::string& path, const std::string& member) {
    Pack pack;
    LoadStatus status;
    pack.path = path;
    pack_read_directory(pack, status);
    Image im;
    load_image(pack, status, member, im);
    return im;
}

// The effects `names` loaded from a temporary pack of `members`, the last one
// reset on a block of its own, and an engine for its frames; aborts on a load
// failure. The pack stays on disk while the rig lives, so effects can load
// again.
struct EffectRig {
    TempPack pack;
    LoadedShow show;
    Engine engine;
    InputRecord input;
    std::vector<uint8_t> block;
    // `prepare` (optional) runs on the opened show before the effects load.
    EffectRig(const std::vector<PackMember>& members, std::initializer_list<const char*> names,
              const std::function<void(LoadedShow&)>& prepare = {})
        : pack(members) {
        show.open(pack.path);
        if (prepare) prepare(show);
        const std::string error = show.add(names);
        if (!error.empty()) {
            std::fprintf(stderr, "cannot load the effects: %s\n", error.c_str());
            std::abort();
        }
        allocate_frames(engine);
        block = reset_block(engine, show.effect(), input);
    }
    void call(uint8_t message, uint8_t ticks = 0) {
        call_effect(engine, show.effect(), block, input, message, ticks);
    }
    template <class Block>
    Block& state() {
        return *reinterpret_cast<Block*>(block.data());
    }
};

}  // namespace quild::test
