// The ten transitions of the mixer.
//
// The frame is the render target when the transition is called (the frame
// buffer). "Render directly" draws one deck straight into it; "render both"
// draws deck 0 into the down buffer and deck 1 into the up buffer, then puts the
// render target back. Rows that come from one source are copied whole; channel
// blends look up colour-table rows (T[k][v] at k * 256 + v) and write bytes 0-2
// of each frame pixel, keeping its fourth byte. Random choices draw from the
// engine's generator in a fixed order, so a frame is reproducible.
#include "mixer/transitions.h"

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/frame.h"
#include "mixer/mixer.h"
#include "resources/fader_maps.h"

namespace quild {
namespace {

constexpr size_t kRowBytes = size_t(kFrameWidth) * sizeof(uint32_t);
constexpr size_t kColourTableBytes = 128 * 256;

// Stands in for a colour table that was never loaded: every contribution 0.
const uint8_t kZeroColourTable[kColourTableBytes] = {};

const uint8_t* colour_rows(const Engine& engine) {
    const auto& table = engine.mixer.colour_table;
    return table.size() >= kColourTableBytes ? table.data() : kZeroColourTable;
}

uint32_t* down_buffer(Engine& engine) {
    return engine.mixer.deck_buffers[0].data();
}
uint32_t* up_buffer(Engine& engine) {
    return engine.mixer.deck_buffers[1].data();
}

void render_into(Engine& engine, int32_t deck, uint32_t* target) {
    uint32_t* saved = engine.render_target;
    engine.render_target = target;
    render_deck(engine, deck);
    engine.render_target = saved;
}

void render_both(Engine& engine) {
    render_into(engine, 0, down_buffer(engine));
    render_into(engine, 1, up_buffer(engine));
}

// f = 0 shows the down deck, f = 255 the up deck, rendered straight into the
// frame. Returns true when one of them applied.
bool render_end(Engine& engine, int32_t f) {
    if (f == 0) {
        render_deck(engine, 0);
        return true;
    }
    if (f == 255) {
        render_deck(engine, 1);
        return true;
    }
    return false;
}

int32_t draw_byte(Engine& engine) {
    return rng_next(engine.rng) % 256;
}

// Frame rows [0, 480 - s) from rows [s, 480) of `top`, frame rows [480 - s, 480)
// from rows [0, s) of `bottom`.
void push_rows(uint32_t* frame, const uint32_t* top, const uint32_t* bottom, int32_t s) {
    const size_t split = size_t(kFrameHeight - s) * kFrameWidth;
    std::memcpy(frame, top + size_t(s) * kFrameWidth, split * sizeof(uint32_t));
    std::memcpy(frame + split, bottom, size_t(s) * kRowBytes);
}

// Random choice of source per band of `band_rows` rows.
void stripes(Engine& engine, int32_t band_rows) {
    const int32_t f = transition_fader(engine);
    if (render_end(engine, f)) return;
    render_both(engine);
    uint32_t* frame = engine.render_target;
    const uint32_t* down = down_buffer(engine);
    const uint32_t* up = up_buffer(engine);
    const size_t band_pixels = size_t(band_rows) * kFrameWidth;
    for (int32_t band = 0; band < kFrameHeight / band_rows; ++band) {
        const uint32_t* src = draw_byte(engine) > f ? down : up;
        const size_t at = size_t(band) * band_pixels;
        std::memcpy(frame + at, src + at, band_pixels * sizeof(uint32_t));
    }
}

inline uint32_t keep_top(uint32_t frame_pixel, uint32_t b, uint32_t g, uint32_t r) {
    return (frame_pixel & 0xFF000000u) | (b & 0xFFu) | ((g & 0xFFu) << 8) | ((r & 0xFFu) << 16);
}

void cross(Engine& engine) {
    const int32_t f = transition_fader(engine);
    if (render_end(engine, f)) return;
    render_both(engine);
    const int32_t k = f / 2;
    const uint8_t* tu = colour_rows(engine) + size_t(k) * 256;
    const uint8_t* td = colour_rows(engine) + size_t(127 - k) * 256;
    uint32_t* frame = engine.render_target;
    const uint32_t* down = down_buffer(engine);
    const uint32_t* up = up_buffer(engine);
    for (size_t i = 0; i < kFramePixels; ++i) {
        const uint32_t d = down[i];
        const uint32_t u = up[i];
        frame[i] = keep_top(frame[i], td[d & 0xFF] + tu[u & 0xFF],
                            td[(d >> 8) & 0xFF] + tu[(u >> 8) & 0xFF],
                            td[(d >> 16) & 0xFF] + tu[(u >> 16) & 0xFF]);
    }
}

void strobo(Engine& engine) {
    const int32_t f = transition_fader(engine);
    if (render_end(engine, f)) return;
    render_deck(engine, draw_byte(engine) > f ? 0 : 1);
}

void stripe(Engine& engine) {
    stripes(engine, 1);
}
void fat_stripe(Engine& engine) {
    stripes(engine, 8);
}

void shift1(Engine& engine) {
    const int32_t f = transition_fader(engine);
    render_both(engine);
    if (f < 128) {
        push_rows(engine.render_target, down_buffer(engine), up_buffer(engine), f * 240 / 127);
    } else {
        push_rows(engine.render_target, up_buffer(engine), down_buffer(engine),
                  (255 - f) * 480 / 127);
    }
}

void shift2(Engine& engine) {
    const int32_t f = transition_fader(engine);
    render_both(engine);
    push_rows(engine.render_target, down_buffer(engine), up_buffer(engine), f * 480 / 255);
}

void map(Engine& engine) {
    // The stored number is reduced as the score expects (it may stay negative);
    // the slot read is always brought into 0-19.
    engine.mixer.fader_map_num %= kFaderMapCount;
    const int32_t f = transition_fader(engine);
    if (render_end(engine, f)) return;
    render_deck(engine, 0);
    render_into(engine, 1, up_buffer(engine));
    const uint8_t* m = fader_map_pixels(engine.mixer, engine.mixer.fader_map_num);
    uint32_t* frame = engine.render_target;
    const uint32_t* up = up_buffer(engine);
    for (size_t i = 0; i < kFramePixels; ++i) {
        if (m[i] < f) frame[i] = up[i];
    }
    if (engine.mixer.state.fader_outline == 0) return;
    for (int32_t y = 1; y < kFrameHeight - 1; ++y) {
        const uint8_t* row = m + size_t(y) * kFrameWidth;
        uint32_t* out = frame + size_t(y) * kFrameWidth;
        for (int32_t x = 1; x < kFrameWidth - 1; ++x) {
            if (row[x] < f) continue;
            if (row[x - 1] < f || row[x + 1] < f || row[x - kFrameWidth] < f ||
                row[x + kFrameWidth] < f)
                out[x] = 0;
        }
    }
}

// Shared by luma_key (with_up) and shade: the weight comes from the up pixel's
// brightness through the level table.
template <bool with_up>
void level_blend(Engine& engine) {
    const int32_t f = transition_fader(engine);
    render_both(engine);
    const uint8_t* t = colour_rows(engine);
    const int32_t* level = engine.mixer.level_table.data() + f * 6;
    uint32_t* frame = engine.render_target;
    const uint32_t* down = down_buffer(engine);
    const uint32_t* up = up_buffer(engine);
    for (size_t i = 0; i < kFramePixels; ++i) {
        const uint32_t d = down[i];
        const uint32_t u = up[i];
        const uint32_t ub = u & 0xFF, ug = (u >> 8) & 0xFF, ur = (u >> 16) & 0xFF;
        const int32_t offset = level[ub + ug + ur];  // k * 256, k in 0-127
        const uint8_t* td = t + (127 * 256 - offset);
        if constexpr (with_up) {
            const uint8_t* tu = t + offset;
            frame[i] = keep_top(frame[i], td[d & 0xFF] + tu[ub], td[(d >> 8) & 0xFF] + tu[ug],
                                td[(d >> 16) & 0xFF] + tu[ur]);
        } else {
            frame[i] = keep_top(frame[i], td[d & 0xFF], td[(d >> 8) & 0xFF], td[(d >> 16) & 0xFF]);
        }
    }
}

void luma_key(Engine& engine) {
    level_blend<true>(engine);
}
void shade(Engine& engine) {
    level_blend<false>(engine);
}

void one_stripe(Engine& engine) {
    const int32_t f = transition_fader(engine);
    if (render_end(engine, f)) return;
    render_deck(engine, 0);
    render_into(engine, 1, up_buffer(engine));
    const int32_t h = f * 479 / 255;
    const int32_t y = rng_next(engine.rng) % (479 - h);
    const size_t at = size_t(y) * kFrameWidth;
    std::memcpy(engine.render_target + at, up_buffer(engine) + at, size_t(h) * kRowBytes);
}

}  // namespace

const TransitionRow kTransitions[kTransitionCount] = {
    {cross, "cross"},   {strobo, "strobo"},      {stripe, "stripe"}, {fat_stripe, "fat_stripe"},
    {shift1, "shift1"}, {shift2, "shift2"},      {map, "map"},       {luma_key, "luma_key"},
    {shade, "shade"},   {one_stripe, "1stripe"},
};

const TransitionRow* find_transition(std::string_view name) {
    for (const TransitionRow& row : kTransitions) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

int32_t transition_fader(const Engine& engine) {
    return std::clamp<int32_t>(engine.mixer.state.cross_fade, 0, 255);
}

void build_level_table(std::array<int32_t, 2304>& table) {
    for (int32_t i = 0; i < 768; ++i) table[size_t(i)] = 0;
    for (int32_t m = 0; m < 768; ++m) table[size_t(768 + m)] = ((m / 3) / 2) * 256;
    for (int32_t i = 1536; i < 2304; ++i) table[size_t(i)] = 127 * 256;
}

}  // namespace quild
