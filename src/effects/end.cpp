// "quild_end": a thresholded wave band over dark maps, with four key events.
//
// The effect draws a band of the wave picture thresholded to white and
// mirrored top to bottom, then blacks out (or, during a red flash, tints red)
// the parts that a randomly chosen picture of other effects marks as dark.
// Key Q fires a red flash, W a burst of black frames, E white sparkles and R
// red sparkles; each decays tick by tick to 0.
//
// The pictures are those the "quild", "quild_wild", "quild_tower" and
// "quild_fface" effects show, taken from the show's image cache with the
// sizes read here. A render without the wave draws black, and skips the
// darkening or a sparkle pass whose picture did not load.

#include "core/frame.h"
#include "core/state_archive.h"
#include "core/vector_paths.h"
#include "effect_api/draw.h"
#include "effect_api/effect_adapter.h"
#include "effect_api/image_cache.h"

namespace quild {
namespace {

// The state block; each deck keeps its own. Reset gives a deck the levels the
// effect's latest call left, so a deck that takes up the effect keeps them.
struct EndState {
    int32_t red_level;        // red flash strength: Q sets 128, -8 per tick
    int32_t blank_level;      // black-frame burst: W sets 128, -1 per tick
    int32_t white_level;      // white sparkles: E sets 128, -16 per tick
    int32_t red_spark_level;  // red sparkles: R sets 128, -16 per tick
};

struct EndShared {
    const Image* wave = nullptr;
    const Image* maps[6] = {};    // wild's pictures 1-5, the tower's rellg map
    const Image* strips[2] = {};  // fface's strips 1 and 2
    // The levels as the latest call on either deck left them.
    EndState last{0, 0, 0, 0};
    // Renders during red flashes, common to both decks and never reset: every
    // other flash frame is dim.
    int32_t flash_count = 0;
};

constexpr int32_t kKeyLevel = 128;
constexpr int32_t kWaveRowOffset = 16;
constexpr int32_t kBandRows = 240;
constexpr int32_t kWaveColumns = 6500;
constexpr int32_t kStripStarts = 1272;
constexpr int32_t kStripRows = kStripStarts + kFrameHeight - 1;  // rows a sparkle pass reaches
constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kRed = 0xFF0000u;
constexpr uint8_t kDimTint = 64;

// What each borrowed image must hold; wider images are read with their own stride.
constexpr ImageExpect kWaveNeed{kImageGrey, kWaveColumns - 1 + kFrameWidth,
                                kWaveRowOffset + kBandRows, 0, 0};
constexpr ImageExpect kWildMapNeed{kImageColour, kFrameWidth, kFrameHeight, 0, 0};
constexpr ImageExpect kRellgNeed{kImageGrey, kFrameWidth, kFrameHeight, 0, 0};
constexpr ImageExpect kStripNeed{kImageGrey, kFrameWidth, kStripRows, 0, 0};

void load(EndShared& shared, const LoadContext& load) {
    shared.wave = request_image(load, "quild\\wave.jpg", kWaveNeed);
    const char* maps[6] = {"quild\\wild\\1.jpg", "quild\\wild\\2.jpg", "quild\\wild\\3.jpg",
                           "quild\\wild\\4.jpg", "quild\\wild\\5.jpg", "quild\\tower\\rellg.jpg"};
    for (int d = 0; d < 6; ++d)
        shared.maps[d] = request_image(load, maps[d], d < 5 ? kWildMapNeed : kRellgNeed);
    shared.strips[0] = request_image(load, "quild\\fface\\fface1_.jpg", kStripNeed);
    shared.strips[1] = request_image(load, "quild\\fface\\fface2_.jpg", kStripNeed);
    shared.last = EndState{0, 0, 0, 0};
}

// Wave rows 16-255, columns r to r + 639: grey below t, else white, written
// to target row j and mirrored to row 479 - j.
QUILD_ROWS void wave_rows(uint32_t* target, const uint8_t* wave, size_t stride, int32_t t) {
    for (int32_t j = 0; j < kBandRows; ++j) {
        const uint8_t* in = wave + size_t(kWaveRowOffset + j) * stride;
        uint32_t* __restrict upper = target + size_t(j) * kFrameWidth;
        uint32_t* __restrict lower = target + size_t(kFrameHeight - 1 - j) * kFrameWidth;
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            const uint32_t pixel = in[x] < t ? grey(in[x]) : kWhite;
            upper[x] = pixel;
            lower[x] = pixel;
        }
    }
}

void wave_band(uint32_t* target, const Image& wave, int32_t r, int32_t t) {
    const uint8_t* first = wave.grey.data() + r;
    run_rows<wave_rows>(target, first, size_t(wave.width), t);
}

// ANDs the tint mask into every pixel whose map value is below t2. Wild's
// pictures give their green channel, the tower's map its grey byte.
QUILD_ROWS void darken_colour_rows(uint32_t* target, const uint32_t* map, size_t stride, int32_t t2,
                                   uint32_t mask) {
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        uint32_t* __restrict row = target + size_t(y) * kFrameWidth;
        const uint32_t* in = map + size_t(y) * stride;
        for (int32_t x = 0; x < kFrameWidth; ++x)
            row[x] &= int32_t((in[x] >> 8) & 0xFF) < t2 ? mask : ~0u;
    }
}

QUILD_ROWS void darken_grey_rows(uint32_t* target, const uint8_t* map, size_t stride, int32_t t2,
                                 uint32_t mask) {
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        uint32_t* __restrict row = target + size_t(y) * kFrameWidth;
        const uint8_t* in = map + size_t(y) * stride;
        for (int32_t x = 0; x < kFrameWidth; ++x) row[x] &= in[x] < t2 ? mask : ~0u;
    }
}

void darken(uint32_t* target, const Image& map, int32_t t2, uint32_t mask) {
    const size_t stride = size_t(map.width);
    if (map.kind == kImageColour) {
        const uint32_t* in = map.colour.data();
        run_rows<darken_colour_rows>(target, in, stride, t2, mask);
    } else {
        const uint8_t* in = map.grey.data();
        run_rows<darken_grey_rows>(target, in, stride, t2, mask);
    }
}

// Row y's threshold: (rand() mod level) x 2, an even number 0-254.
int32_t spark_threshold(Rng& rng, int32_t level) {
    return ((rng_next(rng) % level) * 2) % 256;
}

// Every `step`-th pixel of a row from `first` takes `colour` where the strip
// byte under it is above the row's threshold; the strip is read at the same
// columns as the pixels written.
QUILD_ROWS void spark_rows(uint32_t* target, const uint8_t* strip, size_t stride,
                           const int16_t* thresholds, int32_t first, int32_t step,
                           uint32_t colour) {
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        const uint8_t* in = strip + size_t(y) * stride;
        uint32_t* __restrict row = target + size_t(y) * kFrameWidth;
        const int32_t v = thresholds[y];
        if (step == 2) {
            for (int32_t k = 0; k < kFrameWidth / 2; ++k) {
                const uint32_t old = row[2 * k + first];
                row[2 * k + first] = in[2 * k] > v ? colour : old;
            }
        } else {
            for (int32_t x = 0; x < kFrameWidth; ++x) {
                const uint32_t old = row[x];
                row[x] = in[x] > v ? colour : old;
            }
        }
    }
}

// The thresholds of all rows are drawn first (one per row, whether or not
// the strip is there), then the rows are drawn.
void sparkles(uint32_t* target, Rng& rng, int32_t level, const Image* strip, int32_t start,
              int32_t first, int32_t step, uint32_t colour) {
    int16_t thresholds[kFrameHeight];
    for (int16_t& v : thresholds) v = int16_t(spark_threshold(rng, level));
    if (strip == nullptr) return;
    const uint8_t* in = strip->grey.data() + size_t(start) * strip->width;
    const int16_t* rows = thresholds;
    run_rows<spark_rows>(target, in, size_t(strip->width), rows, first, step, colour);
}

// White sparkles on every second column: strip 1 on the even columns or
// strip 2 on the odd ones, sampled at the strip's even columns.
void white_sparkles(const EndShared& images, uint32_t* target, Rng& rng, int32_t level) {
    const bool first = rng_next(rng) % 2 == 1;
    const Image* strip = images.strips[first ? 0 : 1];
    const int32_t start = rng_next(rng) % kStripStarts;
    sparkles(target, rng, level, strip, start, first ? 0 : 1, 2, kWhite);
}

void red_sparkles(const EndShared& images, uint32_t* target, Rng& rng, int32_t level) {
    const Image* strip = images.strips[rng_next(rng) % 2 == 1 ? 0 : 1];
    const int32_t start = rng_next(rng) % kStripStarts;
    sparkles(target, rng, level, strip, start, 0, 1, kRed);
}

// The red flash's tint byte: a strong random red, every other flash frame dim.
uint8_t tint_byte(const EndState& live, int32_t& flash_count, Rng& rng) {
    if (live.red_level == 0) return 0;
    uint8_t c = uint8_t((rng_next(rng) % live.red_level + 128) % 256);
    if (flash_count % 2 != 0) c = kDimTint;
    ++flash_count;
    return c;
}

void render(const EndState& live, EndShared& shared, FrameContext& frame) {
    uint32_t* target = frame.target;
    Rng& rng = frame.rng;
    if (shared.wave == nullptr) {
        clear_target(target);
        return;
    }
    const Image& wave = *shared.wave;
    const int32_t r = rng_next(rng) % kWaveColumns;
    if (live.blank_level != 0) {
        const int32_t b = rng_next(rng) % 240;
        if (b > live.blank_level) {
            clear_target(target);
            return;
        }
    }
    wave_band(target, wave, r, rng_next(rng) % 220);
    const uint32_t mask = uint32_t(tint_byte(live, shared.flash_count, rng)) << 16;
    const int32_t t2 = rng_next(rng) % 220 + 16;
    const int32_t d = rng_next(rng) % 6;
    if (const Image* map = shared.maps[d]) darken(target, *map, t2, mask);
    if (live.white_level != 0) white_sparkles(shared, target, rng, live.white_level);
    if (live.red_spark_level != 0) red_sparkles(shared, target, rng, live.red_spark_level);
}

int32_t decayed(int32_t level, int32_t step) {
    if (level == 0) return 0;
    return level > step ? level - step : 0;
}

void advance(EndState& live, uint8_t ticks) {
    for (uint8_t n = 0; n < ticks; ++n) {
        live.red_level = decayed(live.red_level, 8);
        live.blank_level = decayed(live.blank_level, 1);
        live.white_level = decayed(live.white_level, 16);
        live.red_spark_level = decayed(live.red_spark_level, 16);
    }
}

void input(EndState& live, const InputRecord* in) {
    if (!in || in->kind != kInputKeyDown) return;
    if (in->key == 'Q') live.red_level = kKeyLevel;
    if (in->key == 'W') live.blank_level = kKeyLevel;
    if (in->key == 'E') live.white_level = kKeyLevel;
    if (in->key == 'R') live.red_spark_level = kKeyLevel;
}

struct End {
    using State = EndState;
    using Shared = EndShared;
    static void on_load(Shared& shared, const LoadContext& context) { load(shared, context); }
    static void on_reset(State& live, Shared& shared, FrameContext&) { live = shared.last; }
    static void on_advance(State& live, Shared& shared, FrameContext& frame) {
        advance(live, frame.ticks);
        shared.last = live;
    }
    static void on_input(State& live, Shared& shared, FrameContext& frame) {
        input(live, frame.input);
        shared.last = live;
    }
    static void on_render(State& live, Shared& shared, FrameContext& frame) {
        render(live, shared, frame);
        shared.last = live;
    }
    static void visit(Shared& shared, StateArchive& archive) {
        archive.value(shared.last);
        archive.value(shared.flash_count);
    }
};

}  // namespace

extern constinit const EffectEntry effect_quild_end = effect_entry<End>();

}  // namespace quild
