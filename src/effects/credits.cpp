// "quild_credits": a credits picture with a failing horizontal hold.
//
// The grey picture is read as one long line of bytes from a random start,
// slightly stretched or squeezed and wrapped at its end, now and then inverted
// or swapped for a second picture; every fourth render it holds still. Over it
// two name pictures roll upwards, each drawn twice so that it wraps from the top
// edge to the bottom, and on about half the frames jump to a random height.

#include <cmath>

#include "core/frame.h"
#include "core/state_archive.h"
#include "core/vector_paths.h"
#include "effect_api/assets.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "effects/effect_kernels.h"

namespace quild {
namespace {

// The state block; each deck keeps its own.
struct CreditsState {
    int32_t roll_a;  // rows the first name has rolled up, +1 per tick
    int32_t roll_b;  // rows the second name has rolled up, +2 per tick
};

constexpr CreditsState kAfterReset{0, 0};

constexpr uint8_t kNameAKey = 255;
constexpr uint8_t kNameBKey = 0;

struct CreditsShared {
    const Image *main_picture = nullptr, *name_a = nullptr, *name_b = nullptr,
                *alt_picture = nullptr;
    bool loaded = false;
    // Renders so far, common to both decks and never reset: every fourth
    // render holds the picture still.
    uint8_t hold_count = 0;
};

// Every target pixel in order takes the byte at trunc(pos), pos moving by
// `step` and wrapping at the picture's end (exactly 307,200 reads byte 0).
// The step is a float near 1, so it is a whole number of 2^-24 units, and the
// start is whole: every position is exact in 24.24 fixed point, the same values
// a double accumulator holds.
//
// Position i is (start + i * advance) mod the length, so each row starts from
// its own position and its bytes are looked up together (grey_lookup). Within a row,
// with the row's position split into whole part h and fraction l and the
// advance into 2^24 + delta, pixel j reads h + j + floor((l + j * delta) /
// 2^24), less the picture's length once the position has wrapped; all of it
// fits 32 bits (|j * delta| < 2^29).
struct Sweep {
    uint32_t* target;
    const uint8_t* source;
    int64_t start;    // 24.24 fixed point
    int64_t advance;  // 24.24 fixed point
    uint32_t flip;    // 0 or 0xFFFFFF
    uint8_t path;     // the vector path of the lookups
};

constexpr int kFraction = 24;
constexpr int64_t kLength = int64_t(kFramePixels) << kFraction;

QUILD_ROWS void sweep_rows(const Sweep* s) {
    uint32_t index[kFrameWidth];
    const int32_t delta = int32_t(s->advance - (int64_t(1) << kFraction));
    const int32_t length = int32_t(kFramePixels);
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        const int64_t first = (s->start + int64_t(y) * kFrameWidth * s->advance) % kLength;
        const int32_t whole = int32_t(first >> kFraction);
        const int32_t fraction = int32_t(first & ((int64_t(1) << kFraction) - 1));
        for (int32_t j = 0; j < kFrameWidth; ++j) {
            const int32_t at = whole + j + ((fraction + j * delta) >> kFraction);
            index[j] = uint32_t(at >= length ? at - length : at);
        }
        uint32_t* row = s->target + size_t(y) * kFrameWidth;
        grey_lookup(row, s->source, kFramePixels, index, kFrameWidth, s->path);
        for (int32_t j = 0; j < kFrameWidth; ++j) row[j] ^= s->flip;
    }
}

void hold_sweep(uint32_t* target, const uint8_t* source, int32_t start, float step, uint8_t flip) {
    Sweep s;
    s.target = target;
    s.source = source;
    s.start = int64_t(start) << kFraction;
    s.advance = int64_t(std::ldexp(double(step), kFraction));
    s.flip = grey(flip);
    s.path = drawing_path();
    const Sweep* sweep = &s;
    run_rows<sweep_rows>(sweep);
}

// Draws `name` at rows -y and 480 - y. Rolls grow without bound, so positions
// are placed in 64 bits and copies wholly outside the frame are skipped.
void rolled_name(uint32_t* target, const Image& name, int32_t roll, uint8_t key) {
    for (const int64_t top : {-int64_t(roll), int64_t(kFrameHeight) - roll}) {
        if (top >= kFrameHeight || top + name.height <= 0) continue;
        blit_grey_keyed(target, 0, int32_t(top), -1, -1, name, 0, 0, key);
    }
}

int32_t name_roll(Rng& rng, int32_t roll) {
    if (rng_next(rng) % 4 > 1) return rng_next(rng) % kFrameHeight;
    return roll;
}

void render(const CreditsState& live, CreditsShared& shared, FrameContext& frame) {
    uint32_t* target = frame.target;
    Rng& rng = frame.rng;
    if (!shared.loaded) {
        clear_target(target);
        return;
    }
    uint8_t& hold_count = shared.hold_count;
    const Image &main_picture = *shared.main_picture, &alt_picture = *shared.alt_picture;
    const int32_t start = (rng_next(rng) % kFrameWidth) * kFrameHeight;
    const int32_t q = rng_next(rng) % 12 + 250;
    float step = 256.0f / float(q);
    if (hold_count % 4 == 3) step = 1.0f;
    ++hold_count;
    const Image& source = rng_next(rng) % 4 == 3 ? alt_picture : main_picture;
    const uint8_t flip = rng_next(rng) % 4 == 3 ? 0xFF : 0x00;
    hold_sweep(target, source.grey.data(), start, step, flip);
    rolled_name(target, *shared.name_a, name_roll(rng, live.roll_a), kNameAKey);
    rolled_name(target, *shared.name_b, name_roll(rng, live.roll_b), kNameBKey);
}

void advance(CreditsState& live, uint8_t ticks) {
    for (uint8_t n = 0; n < ticks; ++n) {
        live.roll_a = int32_t(uint32_t(live.roll_a) + 1u);
        live.roll_b = int32_t(uint32_t(live.roll_b) + 2u);
    }
}

struct Credits {
    using State = CreditsState;
    using Shared = CreditsShared;
    static void on_load(Shared& shared, const LoadContext& load) {
        // The hold sweep reads 307,200 bytes of either main picture; the names
        // are only blitted (clipped) and need at most a frame's width.
        const ImageExpect full = expect_exact(kImageGrey, kFrameWidth, kFrameHeight);
        const Asset assets[] = {
            {"quild\\credits\\orvane.tga", &shared.main_picture, full},
            {"quild\\credits\\pelto.tga", &shared.name_a, {kImageGrey, 1, 1, kFrameWidth, 0}},
            {"quild\\credits\\tandrel.tga", &shared.name_b, {kImageGrey, 1, 1, kFrameWidth, 0}},
            {"quild\\credits\\brimwhistle.tga", &shared.alt_picture, full},
        };
        shared.loaded = load_assets(load, assets);
    }
    static void on_reset(State& live, Shared&, FrameContext&) { live = kAfterReset; }
    static void on_advance(State& live, Shared&, FrameContext& frame) {
        advance(live, frame.ticks);
    }
    static void on_render(State& live, Shared& shared, FrameContext& frame) {
        render(live, shared, frame);
    }
    static void visit(Shared& shared, StateArchive& archive) { archive.value(shared.hold_count); }
};

}  // namespace

extern constinit const EffectEntry effect_quild_credits = effect_entry<Credits>();

}  // namespace quild
