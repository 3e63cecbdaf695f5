// "quild_fface": two rippling face strips with a brain showing through.
//
// Two tall grey face strips scroll at different speeds and are blended half
// and half; every screen row pushes the strips further on by a wave picture
// read at the current timeline time, so the faces ripple with the show. A
// 36-tick cycle flashes a black-out through a blast map, a brain photograph
// shows through a four-step trail of animated head masks and through a small
// cloud window, and key Q sweeps the tv effect's face photograph in along a
// fade map. Keys W and E restart the flash cycle, key R makes the clouds flicker.

#include <limits>

#include "core/frame.h"
#include "core/vector_paths.h"
#include "effect_api/assets.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "effect_api/image_cache.h"

namespace quild {
namespace {

// The state block; each deck keeps its own.
struct FfaceState {
    int32_t row_a;       // top row of the first strip, +16 per tick
    int32_t row_b;       // top row of the second strip, +36 per tick
    int32_t cycle;       // flash cycle 0-35, +1 per tick
    int32_t wipe;        // face sweep position, +10 per tick; drawn while 1-319
    int32_t cloud_flip;  // clouds alternate their two masks (key R)
};

constexpr FfaceState kAfterReset{0, 0, 0, 512, 0};

constexpr int32_t kStripRows = 1752;
constexpr int32_t kHalfRows = kFrameHeight / 2;
constexpr int32_t kCycle = 36;
constexpr int32_t kWipeLimit = 320;
constexpr int32_t kWipeBand = 90;
constexpr int32_t kMaskW = 380;
constexpr int32_t kMaskFrameRows = 496;
constexpr int32_t kMasks = 16;
constexpr int32_t kCloudW = 176;
constexpr int32_t kCloudH = 57;
constexpr int32_t kCloudTop = 16;
constexpr int32_t kWaveRowsNeeded = kHalfRows + 1;

struct FfaceShared {
    const Image *strip1 = nullptr, *strip2 = nullptr, *heads = nullptr, *head_b1 = nullptr,
                *head_b2 = nullptr, *brain = nullptr, *blast = nullptr, *clouds = nullptr,
                *fade = nullptr;
    const Image* wave = nullptr;  // the wave that "quild" checks
    const Image* face = nullptr;  // the face photograph the tv effect shows
    bool loaded = false;          // all of them
};

const ImageExpect kFullGrey = expect_exact(kImageGrey, kFrameWidth, kFrameHeight);
const ImageExpect kWaveExpect{kImageGrey, 1, kWaveRowsNeeded, 0, 0};
const ImageExpect kFaceExpect = expect_exact(kImageColour, kFrameWidth, kFrameHeight);

void load(FfaceShared& shared, const LoadContext& load) {
    // Every picture is indexed per pixel, so each needs its exact size.
    const Asset assets[] = {
        {"quild\\fface\\fface1_.jpg", &shared.strip1,
         expect_exact(kImageGrey, kFrameWidth, kStripRows)},
        {"quild\\fface\\fface2_.jpg", &shared.strip2,
         expect_exact(kImageGrey, kFrameWidth, kStripRows)},
        {"quild\\fface\\down.tga", &shared.heads,
         expect_exact(kImageGrey, kMaskW, kMasks * kMaskFrameRows)},
        {"quild\\fface\\downb1.tga", &shared.head_b1,
         expect_exact(kImageGrey, kMaskW, kFrameHeight)},
        {"quild\\fface\\downb2.tga", &shared.head_b2,
         expect_exact(kImageGrey, kMaskW, kFrameHeight)},
        {"quild\\fface\\brain.jpg", &shared.brain,
         expect_exact(kImageColour, kFrameWidth, kFrameHeight)},
        {"quild\\fface\\blast.tga", &shared.blast, kFullGrey},
        {"quild\\fface\\clouds.tga", &shared.clouds,
         expect_exact(kImageGrey, kCloudW, 2 * kCloudH)},
        {"quild\\fface\\fade.jpg", &shared.fade, kFullGrey},
        {"quild\\wave.jpg", &shared.wave, kWaveExpect},
        {"quild\\face\\face.jpg", &shared.face, kFaceExpect},
    };
    shared.loaded = load_assets(load, assets);
}

// Adds without running past the top of the range.
int32_t add_capped(int32_t value, int32_t step) {
    return value <= std::numeric_limits<int32_t>::max() - step ? value + step : value;
}

void advance(FfaceState& live, uint8_t ticks) {
    for (uint8_t n = 0; n < ticks; ++n) {
        live.row_a = (live.row_a + 16) % kStripRows;
        live.row_b = (live.row_b + 36) % kStripRows;
        live.cycle = (live.cycle + 1) % kCycle;
        live.wipe = add_capped(live.wipe, 10);
    }
}

void input(FfaceState& live, const InputRecord& in) {
    if (in.kind != kInputKeyDown) return;
    switch (in.key) {
        case 'Q':
            live.wipe = 0;
            break;
        case 'W':
            live.cycle = 0;
            break;
        case 'E':
            live.cycle = 30;
            break;
        case 'R':
            live.cloud_flip = 1;
            break;
        default:
            break;
    }
}

// Screen row y blends strip 1 row a[y] with strip 2 row b[y], half and half.
QUILD_ROWS void blend_rows(uint32_t* target, const uint8_t* s1, const uint8_t* s2, const int16_t* a,
                           const int16_t* b) {
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        uint32_t* __restrict row = target + size_t(y) * kFrameWidth;
        const uint8_t* r1 = s1 + size_t(a[y]) * kFrameWidth;
        const uint8_t* r2 = s2 + size_t(b[y]) * kFrameWidth;
        for (int32_t x = 0; x < kFrameWidth; ++x) row[x] = grey(uint8_t(r1[x] / 2 + r2[x] / 2));
    }
}

// Both halves blend the strips row by row; the wave column pushes them on, the
// bottom half reading the wave back upwards and moving the first strip one row
// less per screen row. The strip rows of every screen row come first.
void strips(const FfaceState& live, const FfaceShared& images, Rng& rng, uint32_t* target,
            const Image& wave, int32_t column) {
    int32_t a = live.row_a;
    int32_t b = live.row_b;
    if (live.cycle / 2 >= 16) {
        a += rng_next(rng) % 500;
        b += rng_next(rng) % 500;
    }
    a %= kStripRows;
    b %= kStripRows;
    auto wave_at = [&](int32_t r) {
        return int32_t(wave.grey[size_t(r) * size_t(wave.width) + size_t(column)] / 64);
    };
    int16_t rows_a[kFrameHeight], rows_b[kFrameHeight];
    for (int32_t y = 0; y < kHalfRows; ++y) {
        rows_a[y] = int16_t(a);
        rows_b[y] = int16_t(b);
        const int32_t s = wave_at(y);
        a = (a + s + 1) % kStripRows;
        b = (b + s + 1) % kStripRows;
    }
    for (int32_t j = 0; j < kHalfRows; ++j) {
        rows_a[kHalfRows + j] = int16_t(a);
        rows_b[kHalfRows + j] = int16_t(b);
        const int32_t s = wave_at(kHalfRows - j);
        a = (a + s) % kStripRows;
        b = (b + s + 1) % kStripRows;
    }
    const uint8_t* s1 = images.strip1->grey.data();
    const uint8_t* s2 = images.strip2->grey.data();
    const int16_t* ra = rows_a;
    const int16_t* rb = rows_b;
    run_rows<blend_rows>(target, s1, s2, ra, rb);
}

QUILD_ROWS void flash_rows(uint32_t* __restrict target, const uint8_t* map, int32_t k) {
    for (size_t i = 0; i < kFramePixels; ++i) target[i] &= map[i] <= k ? 0u : ~0u;
}

void flash(const Image& blast, uint32_t* target, int32_t h) {
    static constexpr int32_t kReach[4] = {0, 82, 141, 255};  // h = 14..17
    const uint8_t* map = blast.grey.data();
    run_rows<flash_rows>(target, map, kReach[h - 14]);
}

QUILD_ROWS void sweep_rows(uint32_t* __restrict target, const uint8_t* order, const uint32_t* photo,
                           int32_t low, int32_t high) {
    for (size_t i = 0; i < kFramePixels; ++i) {
        const int32_t g = order[i];
        const uint32_t take = (uint32_t(g > low) & uint32_t(g <= high)) != 0 ? ~0u : 0u;
        target[i] = (target[i] & ~take) | (photo[i] & take);
    }
}

void sweep(const FfaceState& live, const Image& fade, uint32_t* target, const Image& face) {
    const uint8_t* order = fade.grey.data();
    const uint32_t* photo = face.colour.data();
    run_rows<sweep_rows>(target, order, photo, live.wipe - kWipeBand, live.wipe);
}

// Copies photo pixels where the mask (w bytes per row) is non-zero: mask row y
// goes to target row y + dy, read from photo row y, columns from x0.
QUILD_ROWS void brain_rows(uint32_t* target, const uint8_t* mask, int32_t w, int32_t rows,
                           int32_t x0, int32_t dy, const uint32_t* photo) {
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* m = mask + size_t(y) * size_t(w);
        const uint32_t* src = photo + size_t(y) * kFrameWidth + size_t(x0);
        uint32_t* __restrict dst = target + size_t(y + dy) * kFrameWidth + size_t(x0);
        for (int32_t c = 0; c < w; ++c) {
            const uint32_t keep = m[c] != 0 ? 0u : ~0u;
            dst[c] = (dst[c] & keep) | (src[c] & ~keep);
        }
    }
}

// The current head mask and three older ones; a step below 0 wraps to 240 and
// above, which is past the animation and shows its last mask. Every mask copies
// the brain pixel at the same place, so the order of the four does not matter:
// each row ORs the four masks at their offsets and copies once.
struct Trail {
    uint32_t* target;
    const uint32_t* photo;
    const uint8_t* mask[4];
    int32_t shift[4];
};

constexpr int32_t kTrailLeft = 230 - 59;
constexpr int32_t kTrailSpan = 59 + kMaskW;

QUILD_ROWS void trail_rows(const Trail* t) {
    uint8_t any[kTrailSpan];
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        for (int32_t c = 0; c < kTrailSpan; ++c) any[c] = 0;
        for (int32_t k = 0; k < 4; ++k) {
            const uint8_t* m = t->mask[k] + size_t(y) * kMaskW;
            uint8_t* __restrict out = any + t->shift[k];
            for (int32_t c = 0; c < kMaskW; ++c) out[c] |= m[c];
        }
        brain_rows(t->target + size_t(y) * kFrameWidth, any, kTrailSpan, 1, kTrailLeft, 0,
                   t->photo + size_t(y) * kFrameWidth);
    }
}

void head_trail(const FfaceShared& images, Rng& rng, uint32_t* target, int32_t h) {
    const Image &heads = *images.heads, &head_b1 = *images.head_b1, &head_b2 = *images.head_b2;
    Trail t;
    t.target = target;
    t.photo = images.brain->colour.data();
    for (int32_t k = 0; k < 4; ++k) {
        const uint8_t v = uint8_t(h - k);
        t.mask[k] = v < kMasks    ? heads.grey.data() + size_t(v) * kMaskFrameRows * kMaskW
                    : v == kMasks ? head_b1.grey.data()
                                  : head_b2.grey.data();
        t.shift[k] = 230 - rng_next(rng) % 60 - kTrailLeft;
    }
    const Trail* trail = &t;
    run_rows<trail_rows>(trail);
}

void cloud_window(const FfaceState& live, const FfaceShared& images, Rng& rng, uint32_t* target,
                  int32_t time) {
    const int32_t x0 = rng_next(rng) % 16 + 150;
    const bool second = live.cloud_flip && (time / 500) % 2 == 1;
    const uint8_t* mask = images.clouds->grey.data() + (second ? size_t(kCloudH) * kCloudW : 0);
    const uint32_t* photo = images.brain->colour.data();
    run_rows<brain_rows>(target, mask, kCloudW, kCloudH, x0, kCloudTop, photo);
}

void render(const FfaceState& live, const FfaceShared& images, FrameContext& frame) {
    uint32_t* target = frame.target;
    // Without its pictures (a failed load ends the show before any render) the
    // effect draws black rather than read outside them.
    if (!images.loaded) {
        clear_target(target);
        return;
    }
    const Image& wave = *images.wave;
    const Image& face = *images.face;
    const int32_t time = frame.show_time < 0 ? 0 : frame.show_time;
    // Past the wave's last column the ripple starts again from its first.
    const int32_t column = (time / 50) % wave.width;
    const int32_t h = live.cycle / 2;
    strips(live, images, frame.rng, target, wave, column);
    if (h >= 14 && h <= 17) flash(*images.blast, target, h);
    if (live.wipe > 0 && live.wipe < kWipeLimit) sweep(live, *images.fade, target, face);
    head_trail(images, frame.rng, target, h);
    cloud_window(live, images, frame.rng, target, time);
}

struct Fface {
    using State = FfaceState;
    using Shared = FfaceShared;
    static void on_load(Shared& shared, const LoadContext& context) { load(shared, context); }
    static void on_reset(State& live, Shared&, FrameContext&) { live = kAfterReset; }
    static void on_advance(State& live, Shared&, FrameContext& frame) {
        advance(live, frame.ticks);
    }
    static void on_input(State& live, Shared&, FrameContext& frame) { input(live, *frame.input); }
    static void on_render(State& live, Shared& shared, FrameContext& frame) {
        render(live, shared, frame);
    }
};

}  // namespace

extern constinit const EffectEntry effect_quild_fface = effect_entry<Fface>();

}  // namespace quild
