// "quild_up": flickering vertical grey bars sampled from the headrot cover.
//
// Every render picks one random row of the cover picture (32-479) and reads
// 640 of its bytes 32 apart as grey, mirrored (column 639 takes the row's
// first byte); all 480 rows of the frame are that same line. The cover comes
// from the show's image cache, where the headrot effect finds it too.

#include "core/frame.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "effect_api/image_cache.h"

namespace quild {
namespace {

// A one-byte block that the effect never reads or writes.
struct UpState {
    uint8_t unused = 0;
};

struct UpShared {
    const Image* cover = nullptr;  // null when it did not load with the shape below
};

constexpr int32_t kRows = 448;
constexpr int32_t kFirstRow = 32;
constexpr size_t kBarSpacing = 32;
// Rows of 640 bytes are read up to offset 479 x 640 + 639 x 32, inside row
// 510; the headrot effect's cover (640 wide, at least 543 rows) holds them.
constexpr ImageExpect kCoverNeed{kImageGrey, kFrameWidth, 511, kFrameWidth, 0};
static_assert(size_t(kFirstRow + kRows - 1) * kFrameWidth + (kFrameWidth - 1) * kBarSpacing <
              size_t(kFrameWidth) * 511);

void render(const UpShared& shared, FrameContext& frame) {
    uint32_t* target = frame.target;
    const int32_t row = rng_next(frame.rng) % kRows + kFirstRow;
    if (shared.cover == nullptr) {
        clear_target(target);
        return;
    }
    const Image& cover = *shared.cover;
    const uint8_t* line = cover.grey.data() + size_t(row) * kFrameWidth;
    for (int32_t x = 0; x < kFrameWidth; ++x)
        target[x] = grey(line[size_t(kFrameWidth - 1 - x) * kBarSpacing]);
    for (int32_t y = 1; y < kFrameHeight; ++y) {
        uint32_t* out = target + size_t(y) * kFrameWidth;
        for (int32_t x = 0; x < kFrameWidth; ++x) out[x] = target[x];
    }
}

struct Up {
    using State = UpState;
    using Shared = UpShared;
    static void on_load(Shared& shared, const LoadContext& load) {
        shared.cover = request_image(load, "quild\\headrot\\cover.jpg", kCoverNeed);
    }
    static void on_render(State&, Shared& shared, FrameContext& frame) { render(shared, frame); }
};

}  // namespace

extern constinit const EffectEntry effect_quild_up = effect_entry<Up>();

}  // namespace quild
