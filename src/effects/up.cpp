// "quild_up": flickering vertical grey bars sampled from the headrot cover.
//
// Every render picks one random row of the cover image (32-479) and reads 640
// of its bytes 32 apart as grey, mirrored (column 639 takes the row's first
// byte); all 480 rows of the frame are that same line. The effect loads
// nothing: the cover belongs to "quild_headrot", which loads before it.

#include "show/engine.h"
#include "effects/assets.h"
#include "effects/effects.h"
#include "effects/shared_images.h"
#include "mixer/draw.h"

namespace quild {
namespace {

// A one-byte block that the effect never reads or writes.
struct UpState {
    uint8_t unused = 0;
};

UpState live;

constexpr int32_t kRows = 448;
constexpr int32_t kFirstRow = 32;
constexpr size_t kBarSpacing = 32;
// Rows of 640 bytes are read up to offset 479 x 640 + 639 x 32, inside row
// 510; the headrot effect's cover (640 wide, at least 543 rows) holds them.
constexpr ImageExpect kCoverNeed{kImageGrey, kFrameWidth, 511, kFrameWidth, 0};
static_assert(size_t(kFirstRow + kRows - 1) * kFrameWidth + (kFrameWidth - 1) * kBarSpacing <
              size_t(kFrameWidth) * 511);

void render(Engine& engine) {
    uint32_t* target = engine.render_target;
    const Image& cover = headrot_cover_image();
    const int32_t row = rng_next(engine.rng) % kRows + kFirstRow;
    if (!image_matches(cover, kCoverNeed)) {
        clear_target(target);
        return;
    }
    const uint8_t* line = cover.grey.data() + size_t(row) * kFrameWidth;
    for (int32_t x = 0; x < kFrameWidth; ++x)
        target[x] = grey(line[size_t(kFrameWidth - 1 - x) * kBarSpacing]);
    for (int32_t y = 1; y < kFrameHeight; ++y) {
        uint32_t* out = target + size_t(y) * kFrameWidth;
        for (int32_t x = 0; x < kFrameWidth; ++x) out[x] = target[x];
    }
}

}  // namespace

void effect_quild_up(uint8_t message, CallRecord& rec) {
    if (message == kMsgLoad) {
        // A cover loaded with another shape is a data error worth naming; a
        // cover that was never loaded only makes the renders black.
        const Image& cover = headrot_cover_image();
        if (cover.kind != 0 && !image_matches(cover, kCoverNeed))
            set_load_failed(rec.engine->status, "quild_up reads QUILD\\HEADROT\\COVER.JPG: " +
                                                    describe_mismatch(cover, kCoverNeed));
    }
    if (message == kMsgRender) render(*rec.engine);
    report_state(rec, live);
}

}  // namespace quild
