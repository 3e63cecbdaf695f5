// "quild_splash": dissolves the picture already in the target to black.
//
// A grey order map decides when each pixel goes: map values up to the level
// are blacked out on the odd squares of a one-pixel checkerboard, values up to
// eight below the level everywhere. The level climbs by 2 with every render
// (not per tick) until 264, where every value 0-255 is black.

#include "core/frame.h"
#include "core/vector_paths.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "effect_api/image_cache.h"

namespace quild {
namespace {

// The state block; each deck keeps its own.
struct SplashState {
    int32_t clear_level;  // dissolve threshold, +2 per render up to 264
};

constexpr SplashState kAfterReset{0};

constexpr int32_t kLevelLimit = 264;
constexpr int32_t kFullBlackLag = 8;

struct SplashShared {
    const Image* order_map = nullptr;  // null when it did not load
};

constexpr ImageExpect kOrderExpect = expect_exact(kImageGrey, kFrameWidth, kFrameHeight);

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

void dissolve(const Image& order_map, uint32_t* target, int32_t level) {
    run_rows<dissolve_rows>(target, static_cast<const uint8_t*>(order_map.grey.data()), level);
}

void render(SplashState& live, const SplashShared& shared, FrameContext& frame) {
    // Without its map (a failed load ends the show before any render) the
    // effect shows the end of its dissolve rather than read outside the map.
    if (shared.order_map == nullptr) {
        clear_target(frame.target);
        return;
    }
    dissolve(*shared.order_map, frame.target, live.clear_level);
    if (live.clear_level < kLevelLimit) live.clear_level += 2;
}

struct Splash {
    using State = SplashState;
    using Shared = SplashShared;
    static void on_load(Shared& shared, const LoadContext& load) {
        shared.order_map = request_image(load, "quild\\splash\\clear.jpg", kOrderExpect);
    }
    static void on_reset(State& live, Shared&, FrameContext&) { live = kAfterReset; }
    static void on_render(State& live, Shared& shared, FrameContext& frame) {
        render(live, shared, frame);
    }
};

}  // namespace

extern constinit const EffectEntry effect_quild_splash = effect_entry<Splash>();

}  // namespace quild
