// "quild_title": flips through ten colour frames under a centred logo.
//
// A 20-step cycle advanced once per render (not per tick): the odd steps show
// frame step / 2 with inverted colours, the even steps show it plain, so the
// renders after a reset go frame 0 inverted, frame 1 plain, frame 1 inverted,
// frame 2 plain, ... The logo is drawn over every frame with byte 127 clear.

#include "core/frame.h"
#include "effect_api/assets.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"

namespace quild {
namespace {

// The state block; each deck keeps its own.
struct TitleState {
    int32_t title_step;  // position in the 20-step cycle, 0-19
};

constexpr TitleState kAfterReset{0};

constexpr int32_t kSteps = 20;
constexpr int32_t kFrames = 10;
constexpr uint8_t kLogoKey = 127;
constexpr uint32_t kInvert = 0xFFFFFFu;

struct TitleShared {
    const Image* frames = nullptr;
    const Image* logo = nullptr;
    bool loaded = false;
};

void inverted_frame(const Image& frames, uint32_t* target, int32_t f) {
    const uint32_t* source = frames.colour.data() + size_t(f) * kFramePixels;
    for (size_t i = 0; i < kFramePixels; ++i) target[i] = source[i] ^ kInvert;
}

void render(TitleState& live, const TitleShared& shared, FrameContext& ctx) {
    uint32_t* target = ctx.target;
    live.title_step = (live.title_step + 1) % kSteps;
    if (!shared.loaded) {
        clear_target(target);
        return;
    }
    const Image& frames = *shared.frames;
    const Image& logo = *shared.logo;
    const int32_t s = live.title_step;
    const int32_t f = s / 2;
    if (s % 2 == 1)
        inverted_frame(frames, target, f);
    else
        blit_colour(target, 0, 0, kFrameWidth, kFrameHeight, frames, 0, f * kFrameHeight);
    const int32_t x = (kFrameWidth - logo.width) / 2;
    const int32_t y = (kFrameHeight - logo.height) / 2;
    blit_grey_keyed(target, x, y, -1, -1, logo, 0, 0, kLogoKey);
}

struct Title {
    using State = TitleState;
    using Shared = TitleShared;
    static void on_load(Shared& shared, const LoadContext& load) {
        // The inverted frames are read without bounds checks, so all ten frames
        // must be there; the logo is only blitted (clipped) and needs at most a frame.
        const Asset assets[] = {
            {"quild\\title\\sebe.jpg", &shared.frames,
             expect_exact(kImageColour, kFrameWidth, kFrameHeight * kFrames)},
            {"quild\\title\\logo.tga", &shared.logo, {kImageGrey, 1, 1, kFrameWidth, kFrameHeight}},
        };
        shared.loaded = load_assets(load, assets);
    }
    static void on_reset(State& live, Shared&, FrameContext&) { live = kAfterReset; }
    static void on_render(State& live, Shared& shared, FrameContext& frame) {
        render(live, shared, frame);
    }
};

}  // namespace

extern constinit const EffectEntry effect_quild_title = effect_entry<Title>();

}  // namespace quild
