// "quild_rot": a 40-frame grey animation rolling like a television that has
// lost its vertical hold.
//
// A 320 x 240 window slides down a strip of frames at a speed that swings with
// a sine, is stretched to the whole frame through a precomputed index map, and
// is overlaid with randomly inverted vertical bands and thin keyed strips of a
// noise texture whose amount follows the same sine. The costly work is done at
// load: the strip is packed so that a window is one contiguous copy, and the
// two distortion maps are folded into one table of window offsets.

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/frame.h"
#include "core/vector_paths.h"
#include "effect_api/assets.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "effect_api/image_cache.h"
#include "effects/effect_kernels.h"

namespace quild {
namespace {

// The state block; each deck keeps its own.
struct RotState {
    int32_t scroll_row;  // first strip row of the visible window, 0-9639
    float phase;         // sine phase, +0.01 per tick
};

constexpr RotState kAfterReset{160, 0.0f};

constexpr int32_t kWindowW = 320;
constexpr int32_t kWindowH = 240;
constexpr size_t kWindowBytes = size_t(kWindowW) * kWindowH;  // 76,800
constexpr int32_t kFrames = 40;
constexpr int32_t kBlockRows = 256;                   // rows per frame in the loaded image
constexpr int32_t kFrameRows = 241;                   // rows of each frame that are used
constexpr int32_t kStripRows = kFrames * kFrameRows;  // 9,640: where the window wraps
constexpr int32_t kNoiseSlot = 8;
constexpr int32_t kNoiseSlots = kFrameWidth / kNoiseSlot;

struct RotShared {
    Image strip;  // the animation, its own copy rearranged after loading (see build_strip)
    const Image* noise = nullptr;
    std::vector<int32_t> index_map;  // per frame pixel: offset into the 320 x 240 window
    bool loaded = false;
};

const ImageExpect kStripExpect = expect_exact(kImageGrey, kWindowW, kFrames* kBlockRows);
const ImageExpect kMapExpect = expect_exact(kImageGrey, kFrameWidth, kFrameHeight);
const ImageExpect kNoiseExpect{kImageGrey, kFrameWidth, kFrameHeight, 0, 0};

// Packs the first 241 rows of each 256-row block back to back, repeats rows
// 0-239 after the last frame so that any window starting above row 9640 reads
// without wrapping, and blackens row 0 of each frame and the first repeated row.
void build_strip(std::vector<uint8_t>& px) {
    const size_t block = size_t(kBlockRows) * kWindowW;
    const size_t frame = size_t(kFrameRows) * kWindowW;
    for (size_t k = 0; k < size_t(kFrames); ++k)
        std::memmove(px.data() + k * frame, px.data() + k * block, frame);
    std::memmove(px.data() + size_t(kStripRows) * kWindowW, px.data(), kWindowBytes);
    for (size_t k = 0; k <= size_t(kFrames); ++k) std::memset(px.data() + k * frame, 0, kWindowW);
}

// Entry i: the window pixel that frame pixel i shows, rows and columns scaled
// from the maps' 0-255 down to 0-239 and 0-319.
void build_index_map(const Image& map_x, const Image& map_y, std::vector<int32_t>& index_map) {
    const uint8_t* mx = map_x.grey.data();
    const uint8_t* my = map_y.grey.data();
    for (size_t i = 0; i < kFramePixels; ++i) {
        const int32_t row = my[i] * (kWindowH - 1) / 255;
        const int32_t column = mx[i] * (kWindowW - 1) / 255;
        index_map[i] = row * kWindowW + column;
    }
}

// The two maps are read once, folded into the index map, and let go.
void load(RotShared& shared, const LoadContext& load) {
    shared.loaded = false;
    const bool strip_ok = load_own_image(load, "quild\\rot\\rot_.jpg", shared.strip, kStripExpect);
    if (strip_ok) build_strip(shared.strip.grey);
    Image map_x, map_y;
    const bool x_ok = load_own_image(load, "quild\\rot\\map_x__.jpg", map_x, kMapExpect);
    const bool y_ok = load_own_image(load, "quild\\rot\\map_y_.jpg", map_y, kMapExpect);
    const bool maps_ok = x_ok && y_ok;
    bool index_ok = false;
    try {
        shared.index_map.assign(kFramePixels, 0);
        index_ok = true;
    } catch (const std::bad_alloc&) {
        set_load_failed(load.status, "cannot allocate the rot index map");
    }
    if (index_ok && maps_ok) build_index_map(map_x, map_y, shared.index_map);
    shared.noise = request_image(load, "quild\\rot\\rotnoise.tga", kNoiseExpect);
    shared.loaded = strip_ok && maps_ok && index_ok && shared.noise != nullptr;
}

void advance(RotState& live, uint8_t ticks) {
    for (uint8_t n = 0; n < ticks; ++n) live.phase += 0.01f;
    const double moved = (std::sin(double(live.phase)) + 3.0) * 120.0 + live.scroll_row;
    live.scroll_row = int32_t(moved) % kStripRows;
}

// The bands and strips drawn over the picture, in the order the generator
// chose them. A band of width 0 changes nothing and is not kept, so there are
// fewer bands than the level (at most 360).
struct Overlay {
    int32_t band_x[360], band_w[360];
    int32_t bands = 0;
    int32_t strip_sx[kNoiseSlots], strip_w[kNoiseSlots], strip_slot[kNoiseSlots];
    int32_t strips = 0;
};

void choose_bands(Rng& rng, int32_t n, Overlay& o) {
    while (n > 1) {
        const int32_t w = rng_next(rng) % n;
        n -= w;
        const int32_t x = rng_next(rng) % (kFrameWidth - w);
        if (w == 0) continue;
        o.band_x[o.bands] = x;
        o.band_w[o.bands] = w;
        ++o.bands;
    }
}

void choose_strips(Rng& rng, double level, Overlay& o) {
    for (int32_t slot = 0; slot < kNoiseSlots; ++slot) {
        const int32_t r = rng_next(rng) % kFrameHeight;
        if (!(level > r)) continue;
        o.strip_sx[o.strips] = rng_next(rng) % (kFrameWidth - kNoiseSlot);
        o.strip_w[o.strips] = rng_next(rng) % kNoiseSlot + 1;
        o.strip_slot[o.strips] = slot;
        ++o.strips;
    }
}

// Rows [y, y + rows) of every band inverted.
QUILD_ROWS void invert_rows(uint32_t* target, int32_t y, int32_t rows, const Overlay* o) {
    for (int32_t b = 0; b < o->bands; ++b) {
        for (int32_t r = y; r < y + rows; ++r) {
            uint32_t* __restrict row = target + size_t(r) * kFrameWidth + o->band_x[b];
            const int32_t w = o->band_w[b];
            for (int32_t c = 0; c < w; ++c) row[c] ^= 0xFFFFFFu;
        }
    }
}

// The picture through the index map, then the inverted bands, then the keyed
// noise strips, each drawn in full over the one before. Each step only
// changes the pixels it covers, so the frame is drawn a few rows at a time
// with every step, while those rows are in cache.
void draw(const RotShared& shared, uint32_t* target, const uint8_t* window, const Overlay& o) {
    constexpr int32_t kRows = 8;
    static_assert(kFrameHeight % kRows == 0);
    const auto* index = reinterpret_cast<const uint32_t*>(shared.index_map.data());
    const uint8_t path = drawing_path();
    const Overlay* overlay = &o;
    for (int32_t y = 0; y < kFrameHeight; y += kRows) {
        const size_t start = size_t(y) * kFrameWidth;
        grey_lookup(target + start, window, kWindowBytes, index + start,
                    size_t(kRows) * kFrameWidth, path);
        run_rows_on<invert_rows>(path, target, y, kRows, overlay);
        for (int32_t s = 0; s < o.strips; ++s)
            blit_grey_keyed(target, o.strip_slot[s] * kNoiseSlot, y, o.strip_w[s], kRows,
                            *shared.noise,
                            o.strip_sx[s], y, 0);
    }
}

void render(const RotState& live, const RotShared& shared, FrameContext& frame) {
    uint32_t* target = frame.target;
    // Without its pictures or the grey scratch (a failed load ends the show
    // before any render) the effect draws black rather than read outside.
    if (!shared.loaded || frame.grey_scratch.size() < kWindowBytes) {
        clear_target(target);
        return;
    }
    uint8_t* window = frame.grey_scratch.data();
    std::memcpy(window, shared.strip.grey.data() + size_t(live.scroll_row) * kWindowW,
                kWindowBytes);
    const double level = (std::sin(double(live.phase)) + 2.0) * 120.0;
    Overlay o;
    choose_bands(frame.rng, int32_t(level), o);
    choose_strips(frame.rng, level, o);
    draw(shared, target, window, o);
}

struct Rot {
    using State = RotState;
    using Shared = RotShared;
    static void on_load(Shared& shared, const LoadContext& context) { load(shared, context); }
    static void on_reset(State& live, Shared&, FrameContext&) { live = kAfterReset; }
    static void on_advance(State& live, Shared&, FrameContext& frame) {
        advance(live, frame.ticks);
    }
    static void on_render(State& live, Shared& shared, FrameContext& frame) {
        render(live, shared, frame);
    }
};

}  // namespace

extern constinit const EffectEntry effect_quild_rot = effect_entry<Rot>();

}  // namespace quild
