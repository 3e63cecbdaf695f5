// "quild_tv": a badly tuned television.
//
// A grey texture scrolls through a distortion map (the curved screen) and is
// cut by a mask made the same way from a second map and texture. Most frames
// are black; a clean picture gets through with a chance that grows with time,
// and a noisy frame right after a clean one shows snow with a flashing logo.
// Key Q makes every frame clean and sweeps a band revealing a face photograph.

#include "show/engine.h"
#include "effects/assets.h"
#include "effects/effect_kernels.h"
#include "effects/effects.h"
#include "effects/shared_images.h"
#include "mixer/draw.h"
#include "mixer/vector_paths.h"

namespace quild {
namespace {

// The live state block; each deck keeps its own copy.
struct TvState {
    int32_t tick_count;   // ticks since reset; the low byte scrolls both textures
    int32_t last_clean;   // the previous frame took the clean path
    int32_t wipe;         // face-wipe position, +10 per tick; drawn while below 320
    float clean_chance;   // percent threshold for a clean frame, +0.016 per tick
    int32_t logo_up;      // the last noise frame showed the plain logo
    int32_t first_frame;  // the next render is the opening noise frame
};

constexpr TvState kAfterReset{0, 0, 512, 0.0f, 0, 1};
TvState live = kAfterReset;

constexpr uint8_t kLogoKey = 127;
constexpr int32_t kWipeLimit = 320;
constexpr int32_t kWipeBand = 90;
constexpr int32_t kSnowRows = 1920;

Image picture_map, mask_map, picture_texture, mask_texture, snow, logo, logo_variant, face, fade;

// Every image the render indexes directly has an exact size; the logos are
// only blitted (clipped), so they need at most a frame.
const Asset kAssets[] = {
    {"quild\\tv\\3dmap2.jpg", &picture_map, expect_exact(kImageGrey, 640, 960)},
    {"quild\\tv\\3dmap3_.jpg", &mask_map, expect_exact(kImageGrey, 640, 960)},
    {"quild\\tv\\3dmap_txt.jpg", &picture_texture, expect_exact(kImageGrey, 256, 256)},
    {"quild\\tv\\3dmap_txt_.jpg", &mask_texture, expect_exact(kImageGrey, 256, 256)},
    {"quild\\tv\\tvnoise.jpg", &snow, expect_exact(kImageGrey, 640, kSnowRows)},
    {"quild\\tv\\quild_logo.tga", &logo, {kImageGrey, 1, 1, 640, 480}},
    {"quild\\tv\\quild_logo_.tga", &logo_variant, {kImageGrey, 1, 1, 640, 480}},
    {"quild\\face\\face.jpg", &face, expect_exact(kImageColour, 640, 480)},
    {"quild\\face\\fade2.jpg", &fade, expect_exact(kImageGrey, 640, 480)},
};

bool loaded = false;

// target[i] = grey(texture[v][u]) with u, v the map's two planes offset by d, mod 256.
void map_lookup(uint32_t* target, const Image& map, const Image& texture, uint8_t d) {
    const uint8_t* u = map.grey.data();
    grey_texels(target, u, u + kFramePixels, texture.grey.data(), d, kFramePixels, drawing_path());
}

void noise_frame(Engine& engine) {
    const int32_t row = rng_next(engine.rng) % (kSnowRows - kFrameHeight);
    blit_grey(engine.render_target, 0, 0, kFrameWidth, kFrameHeight, snow, 0, row);
}

// Either logo goes where the plain logo would be centred.
void centred_logo(uint32_t* target, const Image& image) {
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

void clean_picture(uint32_t* target, uint32_t* mask, uint8_t d, bool wipe, int32_t t) {
    Clean c;
    c.target = target;
    c.mask = mask;
    c.picture_map = picture_map.grey.data();
    c.mask_map = mask_map.grey.data();
    c.picture_texture = picture_texture.grey.data();
    c.mask_texture = mask_texture.grey.data();
    c.order = fade.grey.data();
    c.photo = face.colour.data();
    c.d = d;
    c.t = t;
    c.wipe = wipe;
    c.path = drawing_path();
    const Clean* clean = &c;
    run_rows<clean_rows>(clean);
}

void noisy_frame(Engine& engine) {
    if (!live.last_clean) {
        clear_target(engine.render_target);
        return;
    }
    noise_frame(engine);
    if (live.logo_up) {
        centred_logo(engine.render_target, logo_variant);
        live.logo_up = 0;
    }
    if (rng_next(engine.rng) % 5 == 0 && !live.logo_up) {
        centred_logo(engine.render_target, logo);
        live.logo_up = 1;
    }
    live.last_clean = 0;
}

// Draws one frame. The picture lookup is only visible on a clean frame that
// does not flash noise (noise and black cover the whole target), so it is done
// there, fused with the mask and the wipe; the mask lookup always fills the
// scratch frame. No pass draws from the generator, so the draws keep their order.
void render(Engine& engine) {
    uint32_t* target = engine.render_target;
    // Without its images (a failed load ends the show before any render) the
    // effect draws black rather than read outside them.
    if (!loaded || engine.scratch[0].size() < kFramePixels) {
        clear_target(target);
        return;
    }
    uint32_t* mask = engine.scratch[0].data();
    const uint8_t d = uint8_t(live.tick_count);
    if (live.first_frame) {
        map_lookup(mask, mask_map, mask_texture, d);
        noise_frame(engine);
        live.first_frame = 0;
        return;
    }
    const int32_t r = rng_next(engine.rng) % 100;
    if (double(r) > double(live.clean_chance)) {
        map_lookup(mask, mask_map, mask_texture, d);
        noisy_frame(engine);
        return;
    }
    live.last_clean = 1;
    if (live.clean_chance >= 100.0f && rng_next(engine.rng) % 16 == 0) {
        map_lookup(mask, mask_map, mask_texture, d);
        noise_frame(engine);
        if (rng_next(engine.rng) % 2 == 0) centred_logo(target, logo);
        return;
    }
    if (live.wipe < kWipeLimit)
        clean_picture(target, mask, d, true, live.wipe & 0xFF);
    else
        clean_picture(target, mask, d, false, 0);
}

void advance(uint8_t ticks) {
    for (uint8_t n = 0; n < ticks; ++n) {
        live.tick_count = int32_t(uint32_t(live.tick_count) + 1u);
        live.clean_chance = float(double(live.clean_chance) + 0.016);
        live.wipe = int32_t(uint32_t(live.wipe) + 10u);
    }
}

}  // namespace

const Image& tv_face_image() {
    return face;
}
const Image& tv_snow_image() {
    return snow;
}

void effect_quild_tv(uint8_t message, CallRecord& rec) {
    switch (message) {
        case kMsgLoad:
            load_assets(*rec.engine, kAssets);
            loaded = assets_ready(kAssets);
            break;
        case kMsgReset:
            live = kAfterReset;
            break;
        case kMsgAdvance:
            advance(rec.ticks);
            break;
        case kMsgInput:
            if (rec.input && rec.input->kind == kInputKeyDown && rec.input->key == 'Q') {
                live.clean_chance = 100.0f;
                live.wipe = 0;
            }
            break;
        case kMsgRender:
            render(*rec.engine);
            break;
        default:
            break;
    }
    report_state(rec, live);
}

}  // namespace quild
