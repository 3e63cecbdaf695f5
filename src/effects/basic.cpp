// The two basic effects.
//
// "black" clears the render target when it renders and does nothing else.
// "quild" draws nothing; loading it creates what other effects share: the grey
// scratch (640 x 480 zero bytes, a work buffer) and the wave image.
#include <new>

#include "show/engine.h"
#include "effects/assets.h"
#include "effects/effects.h"
#include "effects/shared_images.h"
#include "mixer/draw.h"

namespace quild {
namespace {

// Each effect reports a one-byte block that it never reads or writes.
struct QuildState {
    uint8_t unused = 0;
};
struct BlackState {
    uint8_t unused = 0;
};

QuildState quild_live;
BlackState black_live;

Image wave;
constexpr ImageExpect kWaveExpect{kImageGrey, 7490, 256, 7490, 0};

}  // namespace

const Image& wave_image() {
    return wave;
}

void effect_quild(uint8_t message, CallRecord& rec) {
    if (message == kMsgLoad) {
        Engine& engine = *rec.engine;
        try {
            engine.grey_scratch.assign(kFramePixels, 0);
        } catch (const std::bad_alloc&) {
            set_load_failed(engine.status, "cannot allocate the grey scratch");
        }
        load_image_expect(engine.pack, engine.status, "quild\\wave.jpg", wave, kWaveExpect);
    }
    report_state(rec, quild_live);
}

void effect_black(uint8_t message, CallRecord& rec) {
    if (message == kMsgRender) clear_target(rec.engine->render_target);
    report_state(rec, black_live);
}

}  // namespace quild
