// "quild_splash": dissolves the picture already in the render target to black.
//
// A grey order map decides when each pixel goes: map values up to the level
// are blacked out on the odd squares of a one-pixel checkerboard, values up to
// eight below the level everywhere. The level climbs by 2 with every render
// (not per tick) until 264, where every value 0-255 is black.

#include "show/engine.h"
#include "effects/assets.h"
#include "effects/effects.h"
#include "mixer/draw.h"
#include "mixer/vector_paths.h"

namespace quild {
namespace {

// The live state block; each deck keeps its own copy.
struct SplashState {
    int32_t clear_level;  // dissolve threshold, +2 per render up to 264
};

constexpr SplashState kAfterReset{0};
SplashState live = kAfterReset;

constexpr int32_t kLevelLimit = 264;
constexpr int32_t kFullBlackLag = 8;

Image order_map;
constexpr ImageExpect kOrderExpect = expect_exact(kImageGrey, kFrameWidth, kFrameHeight);
bool loaded = false;

QUILD_ROWS void dissolve_rows(uint32_t* target, const uint8_t* order, int32_t level) {
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        uint32_t* __restrict row = target + size_t(y) * kFrameWidth;
        const uint8_t* map = order + size_t(y) * kFrameWidth;
        const uint32_t parity = uint32_t(y) & 1u;
        for (uint32_t x = 0; x < uint32_t(kFrameWidth); ++x) {
            const int32_t g = map[x];
            const uint32_t odd_square = (x ^ parity) & 1u;
            const uint32_t black =
                (uint32_t(level >= g) & odd_square) | uint32_t(level - kFullBlackLag >= g);
            row[x] = black != 0 ? 0u : row[x];
        }
    }
}

void dissolve(uint32_t* target, int32_t level) {
    run_rows<dissolve_rows>(target, static_cast<const uint8_t*>(order_map.grey.data()), level);
}

void render(Engine& engine) {
    // Without its map (a failed load ends the show before any render) the
    // effect shows the end of its dissolve rather than read outside the map.
    if (!loaded) {
        clear_target(engine.render_target);
        return;
    }
    dissolve(engine.render_target, live.clear_level);
    if (live.clear_level < kLevelLimit) live.clear_level += 2;
}

}  // namespace

void effect_quild_splash(uint8_t message, CallRecord& rec) {
    switch (message) {
        case kMsgLoad: {
            Engine& engine = *rec.engine;
            loaded = load_image_expect(engine.pack, engine.status, "quild\\splash\\clear.jpg",
                                       order_map, kOrderExpect);
            break;
        }
        case kMsgReset:
            live = kAfterReset;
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
