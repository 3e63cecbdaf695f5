// "quild_open": opens up a face over a grey background.
//
// A band of one fade map sweeps the first face photograph in; a second fade
// map uncovers an interlaced mix of two faces, chosen pixel by pixel by bit
// 0x40 of a rolling scan pattern. Every other render both mix sources are the
// first face, so the mix flickers. The pattern rolls 32 rows and the uncover
// threshold rises by 16 with every advance message, whatever its tick count.

#include <algorithm>

#include "core/frame.h"
#include "core/vector_paths.h"
#include "effect_api/assets.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"

namespace quild {
namespace {

// The state block; each deck keeps its own.
struct OpenState {
    int32_t scan_row;   // row of the scan pattern in use: 0, 32, ..., 448
    int32_t face_flip;  // toggled by every render; when set both mix sources are the first face
    int32_t reveal;     // uncover threshold, +16 per advance message
};

constexpr OpenState kAfterReset{0, 0, 0};

constexpr int32_t kScanStep = 32;
constexpr int32_t kScanRows = 1152;
constexpr int32_t kMirrorRow = 672;  // the occasional alternative row is 672 - scan_row
constexpr int32_t kRevealStep = 16;
constexpr int32_t kBandWidth = 96;
constexpr uint8_t kScanBit = 0x40;

struct OpenShared {
    const Image *face = nullptr, *face2 = nullptr, *uncover_map = nullptr, *sweep_map = nullptr,
                *scan_pattern = nullptr, *shift = nullptr, *background = nullptr;
    bool loaded = false;
};

// Every pixel in one pass: the background, then the face where the sweep
// value g lies strictly between t - 96 and t, then, where the uncover value is
// at most t, the set or the clear source as the scan pattern's bit says.
// t arrives clamped to -1..400, which gives the same choices for bytes 0-255
// as any larger or smaller threshold.
struct Compose {
    uint32_t* target;
    const uint8_t* back;
    const uint8_t* sweep;
    const uint8_t* order;
    const uint8_t* pattern;
    const uint32_t* photo;
    const uint32_t* clear_source;
    int32_t t;
};

QUILD_ROWS void compose_rows(Compose c) {
    uint32_t* __restrict target = c.target;
    const int32_t low = c.t - kBandWidth;
    for (size_t i = 0; i < kFramePixels; ++i) {
        const int32_t g = c.sweep[i];
        const uint32_t face_pixel = c.photo[i];
        const uint32_t back_pixel = grey(c.back[i]);
        const uint32_t p = (g > low && g < c.t) ? face_pixel : back_pixel;
        const uint32_t clear = c.clear_source[i];
        const uint32_t mixed = (c.pattern[i] & kScanBit) ? face_pixel : clear;
        target[i] = int32_t(c.order[i]) <= c.t ? mixed : p;
    }
}

void compose(const OpenShared& images, uint32_t* target, int32_t t, const uint8_t* pattern,
             const uint32_t* clear_source) {
    run_rows<compose_rows>(Compose{target, images.background->grey.data(),
                                   images.sweep_map->grey.data(), images.uncover_map->grey.data(),
                                   pattern, images.face->colour.data(), clear_source, t});
}

// The first pattern row of this render; the pattern holds 480 rows from it.
int32_t scan_start(const OpenState& live, Rng& rng) {
    // scan_row stays within 0-479 (reset and advance keep it there); reducing
    // it again keeps a stray value from reading past the pattern.
    const int32_t row = ((live.scan_row % kFrameHeight) + kFrameHeight) % kFrameHeight;
    if (rng_next(rng) % 3 == 2) return kMirrorRow - row;
    return row;
}

void render(OpenState& live, const OpenShared& images, FrameContext& frame) {
    uint32_t* target = frame.target;
    if (!images.loaded) {
        clear_target(target);
        live.face_flip ^= 1;
        return;
    }
    const int32_t t = std::clamp(live.reveal, -1, 400);
    const int32_t row = scan_start(live, frame.rng);
    const uint8_t* pattern = images.scan_pattern->grey.data() + size_t(row) * kFrameWidth;
    const uint32_t* clear_source =
        live.face_flip ? images.face->colour.data() : images.face2->colour.data();
    compose(images, target, t, pattern, clear_source);
    live.face_flip ^= 1;
}

void advance(OpenState& live) {
    live.scan_row = (live.scan_row + kScanStep) % kFrameHeight;
    live.reveal = int32_t(uint32_t(live.reveal) + uint32_t(kRevealStep));
}

struct Open {
    using State = OpenState;
    using Shared = OpenShared;
    static void on_load(Shared& shared, const LoadContext& load) {
        // Every picture the render reads is indexed per pixel without bounds
        // checks, so each has its exact size; the shift picture is loaded but
        // never drawn.
        const ImageExpect face = expect_exact(kImageColour, kFrameWidth, kFrameHeight);
        const ImageExpect map = expect_exact(kImageGrey, kFrameWidth, kFrameHeight);
        const Asset assets[] = {
            {"quild\\face\\face.jpg", &shared.face, face},
            {"quild\\face\\face2.jpg", &shared.face2, face},
            {"quild\\face\\fade.jpg", &shared.uncover_map, map},
            {"quild\\face\\fade2.jpg", &shared.sweep_map, map},
            {"quild\\open\\t.jpg", &shared.scan_pattern,
             expect_exact(kImageGrey, kFrameWidth, kScanRows)},
            {"quild\\open\\shift.jpg", &shared.shift, ImageExpect{kImageGrey, 0, 0, 0, 0}},
            {"quild\\open\\cross.tga", &shared.background, map},
        };
        shared.loaded = load_assets(load, assets);
    }
    static void on_reset(State& live, Shared&, FrameContext&) { live = kAfterReset; }
    static void on_advance(State& live, Shared&, FrameContext&) { advance(live); }
    static void on_render(State& live, Shared& shared, FrameContext& frame) {
        render(live, shared, frame);
    }
};

}  // namespace

extern constinit const EffectEntry effect_quild_open = effect_entry<Open>();

}  // namespace quild
