// "quild_tv": a badly tuned television.
//
// A grey texture scrolls through a distortion map (the curved screen) and is
// cut by a mask made the same way from a second map and texture. Most frames
// are black; a clean picture gets through with a chance that grows with time,
// and a noisy frame right after a clean one shows snow with a flashing logo.
// Key Q makes every frame clean and sweeps a band revealing a face photograph.

#include "core/frame.h"
#include "core/vector_paths.h"
#include "effect_api/assets.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "effects/effect_kernels.h"

namespace quild {
namespace {

// The state block; each deck keeps its own.
struct TvState {
    int32_t tick_count;   // ticks since reset; the low byte scrolls both textures
    int32_t last_clean;   // the previous frame took the clean path
    int32_t wipe;         // face-wipe position, +10 per tick; drawn while below 320
    float clean_chance;   // percent threshold for a clean frame, +0.016 per tick
    int32_t logo_up;      // the last noise frame showed the plain logo
    int32_t first_frame;  // the next render is the opening noise frame
};

constexpr TvState kAfterReset{0, 0, 512, 0.0f, 0, 1};

constexpr uint8_t kLogoKey = 127;
constexpr int32_t kWipeLimit = 320;
constexpr int32_t kWipeBand = 90;
constexpr int32_t kSnowRows = 1920;

struct TvShared {
    const Image *picture_map = nullptr, *mask_map = nullptr, *picture_texture = nullptr,
                *mask_texture = nullptr, *snow = nullptr, *logo = nullptr, *logo_variant = nullptr,
                *face = nullptr, *fade = nullptr;
    bool loaded = false;
};

void load(TvShared& shared, const LoadContext& load) {
    // Every picture the render indexes directly has an exact size; the logos
    // are only blitted (clipped), so they need at most a frame.
    const Asset assets[] = {
        {"quild\\tv\\3dmap2.jpg", &shared.picture_map, expect_exact(kImageGrey, 640, 960)},
        {"quild\\tv\\3dmap3_.jpg", &shared.mask_map, expect_exact(kImageGrey, 640, 960)},
        {"quild\\tv\\3dmap_txt.jpg", &shared.picture_texture, expect_exact(kImageGrey, 256, 256)},
        {"quild\\tv\\3dmap_txt_.jpg", &shared.mask_texture, expect_exact(kImageGrey, 256, 256)},
        {"quild\\tv\\tvnoise.jpg", &shared.snow, expect_exact(kImageGrey, 640, kSnowRows)},
        {"quild\\tv\\quild_logo.tga", &shared.logo, {kImageGrey, 1, 1, 640, 480}},
        {"quild\\tv\\quild_logo_.tga", &shared.logo_variant, {kImageGrey, 1, 1, 640, 480}},
        {"quild\\face\\face.jpg", &shared.face, expect_exact(kImageColour, 640, 480)},
        {"quild\\face\\fade2.jpg", &shared.fade, expect_exact(kImageGrey, 640, 480)},
    };
    shared.loaded = load_assets(load, assets);
}

// target[i] = grey(texture[v][u]) with u, v the map's two planes offset by d, mod 256.
void map_lookup(uint32_t* target, const Image& map, const Image& texture, uint8_t d) {
    const uint8_t* u = map.grey.data();
    grey_texels(target, u, u + kFramePixels, texture.grey.data(), d, kFramePixels, drawing_path());
}

void noise_frame(const TvShared& images, FrameContext& frame) {
    const int32_t row = rng_next(frame.rng) % (kSnowRows - kFrameHeight);
    blit_grey(frame.target, 0, 0, kFrameWidth, kFrameHeight, *images.snow, 0, row);
}

// Either logo goes where the plain logo would be centred.
void centred_logo(const TvShared& images, uint32_t* target, const Image& image) {
    const Image& logo = *images.logo;
    const int32_t x = (kFrameWidth - logo.width) / 2;
    const int32_t y = (kFrameHeight - logo.height) / 2;
    blit_grey_keyed(target, x, y, -1, -1, image, 0, 0, kLogoKey);
}

struct Clean {
    uint32_t* target;
    uint32_t* mask;
    const uint8_t* picture_map;
    const uint8_t* mask_map;
    const uint8_t* picture_texture;
    const uint8_t* mask_texture;
    const uint8_t* order;
    const uint32_t* photo;
    uint8_t d;
    int32_t t;
    bool wipe;
    uint8_t path;  // the vector path of the texture lookups
};

// The clean picture row by row: the mask lookup goes to the scratch frame as
// always, the picture lookup to the target, then the target goes black where
// the mask is 0 and (with the wipe) shows the face where the wipe-order value
// c lies in (t - 90, t].
QUILD_ROWS void clean_rows(const Clean* c) {
    const int32_t low = c->t - kWipeBand;
    const int32_t t = c->t;
    for (size_t start = 0; start < kFramePixels; start += kFrameWidth) {
        uint32_t* __restrict out = c->target + start;
        const uint32_t* mask = c->mask + start;
        grey_texels(c->mask + start, c->mask_map + start, c->mask_map + kFramePixels + start,
                    c->mask_texture, c->d, kFrameWidth, c->path);
        grey_texels(out, c->picture_map + start, c->picture_map + kFramePixels + start,
                    c->picture_texture, c->d, kFrameWidth, c->path);
        if (c->wipe) {
            const uint8_t* order = c->order + start;
            const uint32_t* photo = c->photo + start;
            for (int32_t x = 0; x < kFrameWidth; ++x) {
                const int32_t v = order[x];
                const uint32_t face_pixel = photo[x];
                const uint32_t picture = mask[x] == 0 ? 0u : out[x];
                out[x] = (uint32_t(v > low) & uint32_t(v <= t)) != 0 ? face_pixel : picture;
            }
        } else {
            for (int32_t x = 0; x < kFrameWidth; ++x) out[x] = mask[x] == 0 ? 0u : out[x];
        }
    }
}

void clean_picture(const TvShared& images, uint32_t* target, uint32_t* mask, uint8_t d, bool wipe,
                   int32_t t) {
    Clean c;
    c.target = target;
    c.mask = mask;
    c.picture_map = images.picture_map->grey.data();
    c.mask_map = images.mask_map->grey.data();
    c.picture_texture = images.picture_texture->grey.data();
    c.mask_texture = images.mask_texture->grey.data();
    c.order = images.fade->grey.data();
    c.photo = images.face->colour.data();
    c.d = d;
    c.t = t;
    c.wipe = wipe;
    c.path = drawing_path();
    const Clean* clean = &c;
    run_rows<clean_rows>(clean);
}

void noisy_frame(TvState& live, const TvShared& images, FrameContext& frame) {
    if (!live.last_clean) {
        clear_target(frame.target);
        return;
    }
    noise_frame(images, frame);
    if (live.logo_up) {
        centred_logo(images, frame.target, *images.logo_variant);
        live.logo_up = 0;
    }
    if (rng_next(frame.rng) % 5 == 0 && !live.logo_up) {
        centred_logo(images, frame.target, *images.logo);
        live.logo_up = 1;
    }
    live.last_clean = 0;
}

// Draws one frame. The picture lookup is only visible on a clean frame that
// does not flash noise (noise and black cover the whole target), so it is done
// there, fused with the mask and the wipe; the mask lookup always fills the
// scratch frame. No pass draws from the generator, so the draws keep their order.
void render(TvState& live, const TvShared& images, FrameContext& frame) {
    uint32_t* target = frame.target;
    // Without its pictures (a failed load ends the show before any render) the
    // effect draws black rather than read outside them.
    if (!images.loaded || frame.scratch.size() < kFramePixels) {
        clear_target(target);
        return;
    }
    const Image &mask_map = *images.mask_map, &mask_texture = *images.mask_texture;
    uint32_t* mask = frame.scratch.data();
    const uint8_t d = uint8_t(live.tick_count);
    if (live.first_frame) {
        map_lookup(mask, mask_map, mask_texture, d);
        noise_frame(images, frame);
        live.first_frame = 0;
        return;
    }
    const int32_t r = rng_next(frame.rng) % 100;
    if (double(r) > double(live.clean_chance)) {
        map_lookup(mask, mask_map, mask_texture, d);
        noisy_frame(live, images, frame);
        return;
    }
    live.last_clean = 1;
    if (live.clean_chance >= 100.0f && rng_next(frame.rng) % 16 == 0) {
        map_lookup(mask, mask_map, mask_texture, d);
        noise_frame(images, frame);
        if (rng_next(frame.rng) % 2 == 0) centred_logo(images, target, *images.logo);
        return;
    }
    if (live.wipe < kWipeLimit)
        clean_picture(images, target, mask, d, true, live.wipe & 0xFF);
    else
        clean_picture(images, target, mask, d, false, 0);
}

void advance(TvState& live, uint8_t ticks) {
    for (uint8_t n = 0; n < ticks; ++n) {
        live.tick_count = int32_t(uint32_t(live.tick_count) + 1u);
        live.clean_chance = float(double(live.clean_chance) + 0.016);
        live.wipe = int32_t(uint32_t(live.wipe) + 10u);
    }
}

struct Tv {
    using State = TvState;
    using Shared = TvShared;
    static void on_load(Shared& shared, const LoadContext& context) { load(shared, context); }
    static void on_reset(State& live, Shared&, FrameContext&) { live = kAfterReset; }
    static void on_advance(State& live, Shared&, FrameContext& frame) {
        advance(live, frame.ticks);
    }
    static void on_input(State& live, Shared&, FrameContext& frame) {
        if (frame.input->kind == kInputKeyDown && frame.input->key == 'Q') {
            live.clean_chance = 100.0f;
            live.wipe = 0;
        }
    }
    static void on_render(State& live, Shared& shared, FrameContext& frame) {
        render(live, shared, frame);
    }
};

}  // namespace

extern constinit const EffectEntry effect_quild_tv = effect_entry<Tv>();

}  // namespace quild
