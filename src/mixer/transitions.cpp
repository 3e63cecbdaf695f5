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

#include "show/engine.h"
#include "core/frame.h"
#include "mixer/blend.h"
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

BlendInput blend_input(Engine& engine) {
    return {engine.render_target, down_buffer(engine), up_buffer(engine), kFramePixels,
            engine.mixer.blend_path_limit};
}

void cross(Engine& engine) {
    const int32_t f = transition_fader(engine);
    if (render_end(engine, f)) return;
    render_both(engine);
    const int32_t k = f / 2;
    blend_rows(blend_input(engine), colour_rows(engine) + size_t(127 - k) * 256,
               colour_rows(engine) + size_t(k) * 256);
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
    const uint8_t* m = fader_map_pixels(engine.mixer.fader_maps, engine.mixer.fader_map_num);
    uint32_t* frame = engine.render_target;
    select_by_map(blend_input(engine), m, f);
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

// luma_key (with the up picture) and shade (without): the weight comes from the
// up pixel's brightness through the level table.
void level_blend(Engine& engine, bool with_up) {
    const int32_t f = transition_fader(engine);
    render_both(engine);
    auto& wide = engine.mixer.wide_colour_table;
    const LevelBlend blend{
        colour_rows(engine),
        engine.mixer.colour_table_ramp && colour_rows(engine) != kZeroColourTable,
        engine.mixer.level_table.data() + f * 6,
        f,
        with_up,
        wide.size() >= kColourTableBytes ? wide.data() : nullptr};
    blend_levels(blend_input(engine), blend);
}

void luma_key(Engine& engine) {
    level_blend(engine, true);
}
void shade(Engine& engine) {
    level_blend(engine, false);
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
