// "quild_tower": a broadcasting tower sliding into the picture.
//
// The tower is drawn as sixteen overlapping 80-pixel slices, each sliding down
// at its own speed; a radio signal pulses out of it as a band moving through a
// distance map; a colour photograph shows through a flickering band of a mask.
// Tower and signal pixels of grey 1 and 2 are filled with snow from the tv
// effect's strip through a pair of offset maps. Key Q drops every slice into
// place and switches to the second mask and the lower half of the snow; key W
// burns the picture away along a grey map with a red and white edge.

#include <algorithm>
#include <limits>

#include "core/frame.h"
#include "core/vector_paths.h"
#include "effect_api/assets.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "effect_api/image_cache.h"
#include "effect_api/pixel_kernels.h"
#include "effects/effect_kernels.h"

namespace quild {
namespace {

constexpr int32_t kSlices = 16;

// The state block; each deck keeps its own. The fields are ordered so that
// no padding lies between them.
struct TowerState {
    float slice_y[kSlices];      // slice i is drawn at row trunc(slice_y[i]) - 1500
    float slice_speed[kSlices];  // rows per tick: 2.0 (rare) or 1.0
    int32_t burn_level;          // burn threshold, +8 per advance message while burning
    uint8_t tick_byte;           // +1 per tick, wrapping; not read when drawing
    uint8_t alt_mask;            // mask 1 and the lower snow half (key Q)
    uint8_t signal_level;        // upper bound of the signal band, 8-254 in steps of 2
    uint8_t burn;                // burning (key W)
};

constexpr float kSliceLimit = 14999.0f;
constexpr float kSliceDropped = 1000.0f;
constexpr int32_t kSliceOffset = 1500;
constexpr int32_t kSliceStep = 40;
constexpr int32_t kSliceWidth = 80;
constexpr int32_t kSignalSize = 400;
constexpr int32_t kSignalX = -42;
constexpr int32_t kSignalOffset = 1702;  // the signal's top lies 202 rows above slice 3's
constexpr int32_t kSignalSlice = 3;
constexpr uint8_t kSignalFirst = 8;
constexpr uint8_t kTowerKey = 255;
constexpr int32_t kSnowHalf = 500;
// Rows of the tv snow strip this effect reads: a window starting below row 1000
// indexed by offsets up to 255 x 640 + 255.
constexpr int32_t kSnowRowsNeeded = 2 * kSnowHalf - 1 + 256;

const ImageExpect kFull = expect_exact(kImageGrey, kFrameWidth, kFrameHeight);
const ImageExpect kSignal = expect_exact(kImageGrey, kSignalSize, kSignalSize);
const ImageExpect kSnowExpect{kImageGrey, kFrameWidth, kSnowRowsNeeded, kFrameWidth, 0};
const ImageExpect kPhotoExpect = expect_exact(kImageColour, kFrameWidth, kFrameHeight);

struct TowerShared {
    const Image *masks[2] = {}, *tower = nullptr, *off_x = nullptr, *off_y = nullptr,
                *signal_levels = nullptr, *burn_order = nullptr;
    const Image* snow = nullptr;   // the tv effect's snow strip
    const Image* photo = nullptr;  // the doc effect's photograph
    // Rebuilt from the distance map before it is drawn in every render, so
    // it holds nothing between renders; the effect's own, as it changes.
    Image signal_layer;
    bool loaded = false;
};

void load(TowerShared& shared, const LoadContext& load) {
    // The tower is only blitted (clipped), so any height serves; everything
    // else is indexed per pixel and needs its exact size.
    const Asset assets[] = {
        {"quild\\tower\\mask_.jpg", &shared.masks[0], kFull},
        {"quild\\tower\\mask_!.jpg", &shared.masks[1], kFull},
        {"quild\\tower\\tower.tga", &shared.tower, {kImageGrey, kFrameWidth, 1, kFrameWidth, 0}},
        {"quild\\tower\\off_x_.jpg", &shared.off_x, kFull},
        {"quild\\tower\\off_y_.jpg", &shared.off_y, kFull},
        {"quild\\tower\\signal_.jpg", &shared.signal_levels, kSignal},
        {"quild\\tower\\rellg.jpg", &shared.burn_order, kFull},
        {"quild\\tv\\tvnoise.jpg", &shared.snow, kSnowExpect},
        {"quild\\doc\\rell.jpg", &shared.photo, kPhotoExpect},
    };
    shared.loaded = load_assets(load, assets);
    if (shared.signal_levels != nullptr) shared.signal_layer = *shared.signal_levels;
}

void reset(TowerState& live, Rng& rng) {
    live = TowerState{};
    for (int32_t i = 0; i < kSlices; ++i) {
        live.slice_y[i] = float(rng_next(rng) % 64 + 32);
        live.slice_speed[i] = float(512 / (rng_next(rng) % 256 + 256));
    }
    live.signal_level = kSignalFirst;
}

void advance(TowerState& live, uint8_t ticks) {
    for (uint8_t n = 0; n < ticks; ++n) {
        for (int32_t i = 0; i < kSlices; ++i) {
            live.slice_y[i] += live.slice_speed[i];
            if (live.slice_y[i] > kSliceLimit) live.slice_y[i] = kSliceLimit;
        }
        ++live.tick_byte;
        live.signal_level = uint8_t(live.signal_level + 2);
        if (live.signal_level == 0) live.signal_level = kSignalFirst;
    }
    // The threshold stops at the top of its range instead of overflowing.
    if (live.burn && live.burn_level <= std::numeric_limits<int32_t>::max() - 8)
        live.burn_level += 8;
}

void input(TowerState& live, const InputRecord& in) {
    if (in.kind != kInputKeyDown) return;
    if (in.key == 'Q') {
        for (float& y : live.slice_y) y = kSliceDropped;
        live.alt_mask = 1;
    } else if (in.key == 'W') {
        live.burn = 1;
    }
}

// The frame is drawn a band of rows at a time, every step on the band while
// it is in cache; each step depends only on the pixel it works on and the
// steps before it, so this gives the same picture as drawing each step over
// the whole frame.
struct Frame {
    uint32_t* target;
    const uint32_t* photo;
    const uint8_t* mask;  // the photograph band's mask (by alt_mask)
    uint32_t band_low;    // b + 1
    uint32_t band_span;   // e - 1: the band is mask - (b + 1) < e - 1
    int32_t signal_top;   // target row of the signal layer's row 0
    int32_t slice_top[kSlices];
    const uint8_t* snow;   // the 256-row window of the tv snow strip
    const uint8_t* layer;  // the signal layer, 400 x 400
    const uint8_t* tower;  // the tower, 640 bytes a row
    int64_t tower_rows;
    const uint8_t* off_x;
    const uint8_t* off_y;
    const uint8_t* burn_order;
    const uint8_t* red;  // the red edge's byte (mask 0)
    bool burn;
    int32_t burn_level;
    uint8_t path;  // the vector path of the kernels
};

constexpr int32_t kBandRows = 16;
static_assert(kFrameHeight % kBandRows == 0);

// Clears the rows and lets the photograph through where b < mask < b + e.
QUILD_ROWS void photograph_band(const Frame* f, int32_t y) {
    const size_t start = size_t(y) * kFrameWidth;
    uint32_t* __restrict row = f->target + start;
    const uint8_t* mask = f->mask + start;
    const uint32_t* src = f->photo + start;
    const uint32_t low = f->band_low, span = f->band_span;
    for (int32_t x = 0; x < kBandRows * kFrameWidth; ++x) {
        const uint32_t take = uint32_t(mask[x]) - low < span ? ~0u : 0u;
        row[x] = src[x] & take;
    }
}

// The band [level - 8, level) of the distance map becomes grey 2, the rest key 0.
void build_signal_layer(const TowerState& live, TowerShared& images) {
    const int32_t top = live.signal_level;
    const uint8_t* levels = images.signal_levels->grey.data();
    uint8_t* layer = images.signal_layer.grey.data();
    for (size_t i = 0; i < size_t(kSignalSize) * kSignalSize; ++i) {
        const int32_t c = levels[i];
        layer[i] = (top - 8 <= c && c < top) ? 2 : 0;
    }
}

// Rows [from, to) of `top` .. `top + rows` that lie in the band from y.
struct Span {
    int64_t from, to;
};

Span rows_in_band(int32_t y, int64_t top, int64_t rows) {
    return {std::max<int64_t>(y, top), std::min<int64_t>(y + kBandRows, top + rows)};
}

// The band's rows of the keyed blit of the signal layer to (-42, signal_top):
// layer columns 42-399 to target columns 0-357, key 0.
QUILD_ROWS void signal(const Frame* f, int32_t y) {
    const Span s = rows_in_band(y, f->signal_top, kSignalSize);
    if (s.from >= s.to) return;
    const uint8_t* src = f->layer + (s.from - f->signal_top) * kSignalSize - kSignalX;
    uint32_t* dst = f->target + s.from * kFrameWidth;
    keyed_grey_block({dst, src, kSignalSize + kSignalX, s.to - s.from, kFrameWidth, kSignalSize}, 0,
                     f->path);
}

// Slice i covers target columns x to x + 79 (cut to the frame) from the same
// columns of the tower, all its rows from row trunc(slice_y) - 1500 down, with
// 255 transparent: the block that a keyed blit of (x, top, 80, all rows) from
// source (x, 0) draws. Later slices are drawn over earlier ones.
QUILD_ROWS void tower_slices(const Frame* f, int32_t y) {
    for (int32_t i = 0; i < kSlices; ++i) {
        const Span s = rows_in_band(y, f->slice_top[i], f->tower_rows);
        if (s.from >= s.to) continue;
        const int32_t x = -kSliceStep / 2 + kSliceStep * i;
        const int32_t left = x < 0 ? 0 : x;
        const int32_t right = x + kSliceWidth > kFrameWidth ? kFrameWidth : x + kSliceWidth;
        const uint8_t* src = f->tower + (s.from - f->slice_top[i]) * kFrameWidth + left;
        uint32_t* dst = f->target + s.from * kFrameWidth + left;
        keyed_grey_block({dst, src, right - left, s.to - s.from, kFrameWidth, kFrameWidth},
                         kTowerKey, f->path);
    }
}

// Grey 1 takes snow, grey 2 bright snow (128-252 in steps of 4); a grey 1 that
// becomes grey 2 is brightened in the same pass.
QUILD_ROWS void snow_fill(const Frame* f, int32_t y) {
    const size_t start = size_t(y) * kFrameWidth;
    fill_snow(f->target + start, f->off_x + start, f->off_y + start, f->snow,
              size_t(kBandRows) * kFrameWidth, f->path);
}

// Burnt (g <= t) goes black, then a red edge (t, t + 8) and a white one
// (t + 8, t + 16); g = t + 8 and everything above t + 16 keep their pixel.
// With 0 <= t < 255 each edge is a range test on unsigned differences:
// t < g < t + 8 is g - (t + 1) < 7, t + 8 < g < t + 16 is g - (t + 9) < 7;
// from 255 on every pixel is burnt.
QUILD_ROWS void burn(const Frame* f, int32_t y) {
    const size_t start = size_t(y) * kFrameWidth;
    uint32_t* __restrict row = f->target + start;
    constexpr int32_t kPixels = kBandRows * kFrameWidth;
    if (f->burn_level >= 255) {
        for (int32_t x = 0; x < kPixels; ++x) row[x] = 0;
        return;
    }
    const uint32_t t = uint32_t(f->burn_level);
    const uint8_t* order = f->burn_order + start;
    const uint8_t* red = f->red + start;
    for (int32_t x = 0; x < kPixels; ++x) {
        const uint32_t g = order[x];
        const uint32_t red_edge = g - (t + 1) < 7 ? ~0u : 0u;
        const uint32_t white_edge = g - (t + 9) < 7 ? ~0u : 0u;
        const uint32_t burnt = g <= t ? ~0u : 0u;
        const uint32_t edge = (uint32_t(red[x] | 0x80) << 16 & red_edge) | (0xFFFFFFu & white_edge);
        row[x] = (row[x] & ~(red_edge | white_edge | burnt)) | edge;
    }
}

QUILD_ROWS void tower_rows(const Frame* f) {
    for (int32_t y = 0; y < kFrameHeight; y += kBandRows) {
        photograph_band(f, y);
        signal(f, y);
        tower_slices(f, y);
        snow_fill(f, y);
        if (f->burn) burn(f, y);
    }
}

void render(const TowerState& live, TowerShared& images, FrameContext& frame) {
    uint32_t* target = frame.target;
    // Without its pictures, the tv snow or the doc photograph among them (a
    // failed load ends the show before any render) the effect draws black
    // rather than read outside them.
    if (!images.loaded) {
        clear_target(target);
        return;
    }
    const Image& snow_strip = *images.snow;
    const Image& photo = *images.photo;
    const int32_t snow_row = rng_next(frame.rng) % kSnowHalf + (live.alt_mask ? kSnowHalf : 0);
    const int32_t b = rng_next(frame.rng) % 256;
    const int32_t e = b < 128 ? b / 4 : 64 - b / 4;

    Frame f;
    f.target = target;
    f.photo = photo.colour.data();
    f.mask = images.masks[live.alt_mask ? 1 : 0]->grey.data();
    f.band_low = uint32_t(b + 1);
    f.band_span = e > 1 ? uint32_t(e - 1) : 0u;  // e <= 1: no mask value lies in the band
    f.signal_top = int32_t(live.slice_y[kSignalSlice]) - kSignalOffset;
    for (int32_t i = 0; i < kSlices; ++i) f.slice_top[i] = int32_t(live.slice_y[i]) - kSliceOffset;
    f.snow = snow_strip.grey.data() + size_t(snow_row) * kFrameWidth;
    f.layer = images.signal_layer.grey.data();
    f.tower = images.tower->grey.data();
    f.tower_rows = images.tower->height;
    f.off_x = images.off_x->grey.data();
    f.off_y = images.off_y->grey.data();
    f.burn_order = images.burn_order->grey.data();
    f.red = images.masks[0]->grey.data();
    f.burn = live.burn != 0;
    f.burn_level = live.burn_level;
    f.path = drawing_path();

    build_signal_layer(live, images);
    const Frame* rows = &f;
    run_rows<tower_rows>(rows);
}

struct Tower {
    using State = TowerState;
    using Shared = TowerShared;
    static void on_load(Shared& shared, const LoadContext& context) { load(shared, context); }
    static void on_reset(State& live, Shared&, FrameContext& frame) { reset(live, frame.rng); }
    static void on_advance(State& live, Shared&, FrameContext& frame) {
        advance(live, frame.ticks);
    }
    static void on_input(State& live, Shared&, FrameContext& frame) { input(live, *frame.input); }
    static void on_render(State& live, Shared& shared, FrameContext& frame) {
        render(live, shared, frame);
    }
};

}  // namespace

extern constinit const EffectEntry effect_quild_tower = effect_entry<Tower>();

}  // namespace quild
