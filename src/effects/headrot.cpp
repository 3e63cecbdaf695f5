// "quild_headrot": a turning head as a slit-scan, used as a brightness key.
//
// Every screen row is copied from a different frame of a 29-frame grey head
// animation, the frame chosen per row by a shift map whose column scrolls with
// each frame, so the head twists and smears. That picture (built in the call's
// grey scratch) keys eight independently scrolling background columns: bright parts
// turn white, mid-bright parts show a texture, dark parts darken the columns.
// Two bands of posterised head cross it at random heights, and key Q fades the
// picture to black along a grey map.

#include <cstring>
#include <limits>

#include "core/frame.h"
#include "core/vector_paths.h"
#include "effect_api/assets.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"

namespace quild {
namespace {

constexpr int32_t kColumns = 8;

// The state block; each deck keeps its own.
struct HeadrotState {
    int32_t shift_phase;              // column of the shift map in use, 0-479
    int32_t step_count;               // advance messages since reset; the low byte is used
    int32_t column_offset[kColumns];  // vertical scroll of each background column, 0-671
    int32_t fade_level;               // 0: no fade; key Q sets 1, then +16 per advance
};

constexpr int32_t kHeadFrames = 29;
constexpr int32_t kHeadFrameRows = 496;
constexpr int32_t kShiftSize = 480;
constexpr int32_t kColumnWidth = 80;
constexpr int32_t kColumnWrap = 672;
constexpr int32_t kCoverRows = 543;
constexpr uint32_t kWhite = 0xFFFFFFu;

struct HeadrotShared {
    const Image *head = nullptr, *back = nullptr, *cover = nullptr, *fade = nullptr;
    Image shifts;  // its own copy, divided by 4 at load
    bool loaded = false;
};

void load(HeadrotShared& shared, const LoadContext& load) {
    // Every picture but the background is indexed per pixel and needs its size;
    // the background is only blitted, but its height is what the column scroll
    // wraps at.
    const Asset head[] = {{"quild\\headrot\\headrot.jpg", &shared.head,
                           expect_exact(kImageGrey, kFrameWidth, kHeadFrames * kHeadFrameRows)}};
    shared.loaded = load_assets(load, head);
    if (load_own_image(load, "quild\\headrot\\shifts.jpg", shared.shifts,
                       expect_exact(kImageGrey, kShiftSize, kShiftSize))) {
        // Shift entries are used as 0-63.
        for (uint8_t& s : shared.shifts.grey) s = uint8_t(s >> 2);
    } else {
        shared.loaded = false;
    }
    const Asset rest[] = {
        {"quild\\headrot\\back.jpg", &shared.back, expect_exact(kImageGrey, kFrameWidth, 1152)},
        {"quild\\headrot\\cover.jpg",
         &shared.cover,
         {kImageGrey, kFrameWidth, kCoverRows, kFrameWidth, 0}},
        {"quild\\headrot\\fade.jpg", &shared.fade,
         expect_exact(kImageGrey, kFrameWidth, kFrameHeight)},
    };
    shared.loaded &= load_assets(load, rest);
}

void reset(HeadrotState& live, Rng& rng) {
    live.shift_phase = 0;
    live.step_count = 0;
    for (int32_t& offset : live.column_offset) offset = rng_next(rng) % kColumnWrap;
    live.fade_level = 0;
}

// One step per message, whatever the tick count.
void advance(HeadrotState& live, Rng& rng) {
    live.shift_phase = (live.shift_phase + 1) % kShiftSize;
    live.step_count = int32_t(uint32_t(live.step_count) + 1u);
    for (int32_t i = 0; i < kColumns; ++i) {
        const int32_t step = rng_next(rng) % 8 + 16 * (i % 3 + 1);
        live.column_offset[i] = (live.column_offset[i] + step) % kColumnWrap;
    }
    // The level stops at the top of its range instead of overflowing.
    if (live.fade_level != 0 && live.fade_level <= std::numeric_limits<int32_t>::max() - 16)
        live.fade_level += 16;
}

// Row a of the scratch comes from row a of the frame that the shift map picks.
void slit_scan(const HeadrotState& live, const HeadrotShared& images, uint8_t* scratch) {
    const Image& head = *images.head;
    const uint8_t* shift = images.shifts.grey.data();
    for (int32_t a = 0; a < kFrameHeight; ++a) {
        const uint8_t s = shift[size_t(a) * kShiftSize + size_t(live.shift_phase)];
        const int32_t f = uint8_t(s + live.step_count) % kHeadFrames;
        const size_t source = (size_t(f) * kHeadFrameRows + size_t(a)) * kFrameWidth;
        std::memcpy(scratch + size_t(a) * kFrameWidth, head.grey.data() + source, kFrameWidth);
    }
}

// Above thr: white; below 64: the background darkened to its low 5 bits per
// channel; 121 to thr: the cover texture; 64 to 120: the background as it is.
// The cover pixel depends only on the column, so one row of it is made first
// and the pass is a chain of selects that vectorises.
QUILD_ROWS void key_rows(uint32_t* target, const uint8_t* scratch, const uint32_t* cover_row,
                         int32_t thr) {
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        uint32_t* __restrict row = target + size_t(y) * kFrameWidth;
        const uint8_t* keys = scratch + size_t(y) * kFrameWidth;
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            const int32_t h = keys[x];
            const uint32_t texture = cover_row[x];
            uint32_t p = row[x];
            p = h < 64 ? p & 0x1F1F1Fu : p;
            p = (uint32_t(h > 120) & uint32_t(h <= thr)) != 0 ? texture : p;
            p = h > thr ? kWhite : p;
            row[x] = p;
        }
    }
}

void key_pass(const Image& cover, uint32_t* target, const uint8_t* scratch, int32_t thr,
              int32_t r) {
    const uint8_t* tex = cover.grey.data() + size_t(r + 32) * kFrameWidth;
    uint32_t cover_row[kFrameWidth];
    for (int32_t x = 0; x < kFrameWidth; ++x)
        cover_row[x] = grey(tex[size_t(kFrameWidth - 1 - x) * 32]);
    const uint32_t* texture = cover_row;
    run_rows<key_rows>(target, scratch, texture, thr);
}

// `rows` rows from row y show the scratch with only the bits of `keep`.
QUILD_ROWS void band_rows(uint32_t* __restrict target, const uint8_t* scratch, size_t start,
                          size_t end, uint8_t keep) {
    for (size_t i = start; i < end; ++i) target[i] = grey(scratch[i] & keep);
}

void band(uint32_t* target, const uint8_t* scratch, int32_t y, int32_t rows, uint8_t keep) {
    const size_t start = size_t(y) * kFrameWidth;
    run_rows<band_rows>(target, scratch, start, start + size_t(rows) * kFrameWidth, keep);
}

QUILD_ROWS void fade_rows(uint32_t* __restrict target, const uint8_t* order, int32_t level) {
    for (size_t i = 0; i < kFramePixels; ++i) target[i] &= order[i] < level ? 0u : ~0u;
}

void render(const HeadrotState& live, const HeadrotShared& images, FrameContext& frame) {
    uint32_t* target = frame.target;
    // Without its pictures or the grey scratch (a failed load ends the show
    // before any render) the effect draws black rather than read outside.
    if (!images.loaded || frame.grey_scratch.size() < kFramePixels) {
        clear_target(target);
        return;
    }
    uint8_t* scratch = frame.grey_scratch.data();
    slit_scan(live, images, scratch);
    for (int32_t i = 0; i < kColumns; ++i)
        blit_grey(target, kColumnWidth * i, 0, kColumnWidth, kFrameHeight, *images.back,
                  kColumnWidth * i, live.column_offset[i]);
    const int32_t thr = rng_next(frame.rng) % 50 + 100;
    const int32_t r = rng_next(frame.rng) % 448;
    key_pass(*images.cover, target, scratch, thr, r);
    band(target, scratch, rng_next(frame.rng) % 150 + 64, 64, 0xC0);
    band(target, scratch, rng_next(frame.rng) % 150 + 64, 32, 0xE0);
    if (live.fade_level != 0) {
        const uint8_t* order = images.fade->grey.data();
        run_rows<fade_rows>(target, order, live.fade_level);
    }
}

struct Headrot {
    using State = HeadrotState;
    using Shared = HeadrotShared;
    static void on_load(Shared& shared, const LoadContext& context) { load(shared, context); }
    static void on_reset(State& live, Shared&, FrameContext& frame) { reset(live, frame.rng); }
    static void on_advance(State& live, Shared&, FrameContext& frame) { advance(live, frame.rng); }
    static void on_input(State& live, Shared&, FrameContext& frame) {
        if (frame.input->kind == kInputKeyDown && frame.input->key == 'Q') live.fade_level = 1;
    }
    static void on_render(State& live, Shared& shared, FrameContext& frame) {
        render(live, shared, frame);
    }
};

}  // namespace

extern constinit const EffectEntry effect_quild_headrot = effect_entry<Headrot>();

}  // namespace quild
