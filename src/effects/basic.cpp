// The two basic effects.
//
// "black" clears the target when it renders and does nothing else. "quild"
// draws nothing; loading it checks the wave picture, which the fface and end
// effects draw, so that a bad wave is named first, as it always has been.
#include "core/frame.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "effect_api/image_cache.h"

namespace quild {
namespace {

// Each effect has a one-byte block that it never reads or writes.
struct QuildState {
    uint8_t unused = 0;
};
struct BlackState {
    uint8_t unused = 0;
};

constexpr ImageExpect kWaveExpect{kImageGrey, 7490, 256, 7490, 0};

struct Quild {
    using State = QuildState;
    static void on_load(NoShared&, const LoadContext& load) {
        request_image(load, "quild\\wave.jpg", kWaveExpect);
    }
};

struct Black {
    using State = BlackState;
    static void on_render(State&, NoShared&, FrameContext& frame) { clear_target(frame.target); }
};

}  // namespace

extern constinit const EffectEntry effect_quild = effect_entry<Quild>();
extern constinit const EffectEntry effect_black = effect_entry<Black>();

}  // namespace quild
