// The ten transitions of the mixer.
//
// The frame is `frames.target` (the frame buffer). "Render directly" draws one
// deck straight into it; "render both" draws deck 0 into the down buffer and
// deck 1 into the up buffer. Rows that come from one source are copied whole; channel
// blends look up colour-table rows (T[k][v] at k * 256 + v) and write bytes 0-2
// of each frame pixel, keeping its fourth byte. Random choices draw from the
// show's generator in a fixed order, so a frame is reproducible.
#include "mixer/transitions.h"

#include <algorithm>
#include <cstring>

#include "core/frame.h"
#include "mixer/blend.h"
#include "mixer/mixer.h"
#include "core/vector_paths.h"
#include "resources/fader_maps.h"

namespace quild {
namespace {

constexpr size_t kRowBytes = size_t(kFrameWidth) * sizeof(uint32_t);
constexpr size_t kColourTableBytes = 128 * 256;

// Stands in for a colour table that was never loaded: every contribution 0.
const uint8_t kZeroColourTable[kColourTableBytes] = {};

const uint8_t* colour_rows(const MixerContext& mixer) {
    const auto& table = mixer.colour_table;
    return table.size() >= kColourTableBytes ? table.data() : kZeroColourTable;
}

uint32_t* down_buffer(MixerContext& mixer) {
    return mixer.deck_buffers[0].data();
}
uint32_t* up_buffer(MixerContext& mixer) {
    return mixer.deck_buffers[1].data();
}

void render_into(MixerContext& mixer, const MixerFrames& frames, int32_t deck, uint32_t* target) {
    MixerFrames into = frames;
    into.target = target;
    render_deck(mixer, into, deck);
}

void render_both(MixerContext& mixer, const MixerFrames& frames) {
    render_into(mixer, frames, 0, down_buffer(mixer));
    render_into(mixer, frames, 1, up_buffer(mixer));
}

// f = 0 shows the down deck, f = 255 the up deck, rendered straight into the
// frame. Returns true when one of them applied.
bool render_end(MixerContext& mixer, const MixerFrames& frames, int32_t f) {
    if (f == 0) {
        render_deck(mixer, frames, 0);
        return true;
    }
    if (f == 255) {
        render_deck(mixer, frames, 1);
        return true;
    }
    return false;
}

int32_t draw_byte(const MixerFrames& frames) {
    return rng_next(frames.rng) % 256;
}

// Frame rows [0, 480 - s) from rows [s, 480) of `top`, frame rows [480 - s, 480)
// from rows [0, s) of `bottom`.
void push_rows(uint32_t* frame, const uint32_t* top, const uint32_t* bottom, int32_t s) {
    const size_t split = size_t(kFrameHeight - s) * kFrameWidth;
    std::memcpy(frame, top + size_t(s) * kFrameWidth, split * sizeof(uint32_t));
    std::memcpy(frame + split, bottom, size_t(s) * kRowBytes);
}

// Random choice of source per band of `band_rows` rows.
void stripes(MixerContext& mixer, const MixerFrames& frames, int32_t band_rows) {
    const int32_t f = transition_fader(mixer);
    if (render_end(mixer, frames, f)) return;
    render_both(mixer, frames);
    uint32_t* frame = frames.target;
    const uint32_t* down = down_buffer(mixer);
    const uint32_t* up = up_buffer(mixer);
    const size_t band_pixels = size_t(band_rows) * kFrameWidth;
    for (int32_t band = 0; band < kFrameHeight / band_rows; ++band) {
        const uint32_t* src = draw_byte(frames) > f ? down : up;
        const size_t at = size_t(band) * band_pixels;
        std::memcpy(frame + at, src + at, band_pixels * sizeof(uint32_t));
    }
}

BlendInput blend_input(MixerContext& mixer, const MixerFrames& frames) {
    return {frames.target, down_buffer(mixer), up_buffer(mixer), kFramePixels,
            mixer.blend_path_limit};
}

void cross(MixerContext& mixer, const MixerFrames& frames) {
    const int32_t f = transition_fader(mixer);
    if (render_end(mixer, frames, f)) return;
    render_both(mixer, frames);
    const int32_t k = f / 2;
    blend_rows(blend_input(mixer, frames), colour_rows(mixer) + size_t(127 - k) * 256,
               colour_rows(mixer) + size_t(k) * 256);
}

void strobo(MixerContext& mixer, const MixerFrames& frames) {
    const int32_t f = transition_fader(mixer);
    if (render_end(mixer, frames, f)) return;
    render_deck(mixer, frames, draw_byte(frames) > f ? 0 : 1);
}

void stripe(MixerContext& mixer, const MixerFrames& frames) {
    stripes(mixer, frames, 1);
}
void fat_stripe(MixerContext& mixer, const MixerFrames& frames) {
    stripes(mixer, frames, 8);
}

void shift1(MixerContext& mixer, const MixerFrames& frames) {
    const int32_t f = transition_fader(mixer);
    render_both(mixer, frames);
    if (f < 128) {
        push_rows(frames.target, down_buffer(mixer), up_buffer(mixer), f * 240 / 127);
    } else {
        push_rows(frames.target, up_buffer(mixer), down_buffer(mixer), (255 - f) * 480 / 127);
    }
}

void shift2(MixerContext& mixer, const MixerFrames& frames) {
    const int32_t f = transition_fader(mixer);
    render_both(mixer, frames);
    push_rows(frames.target, down_buffer(mixer), up_buffer(mixer), f * 480 / 255);
}

// Black where the map is at or above f and a neighbour (left, right, above,
// below) is below it: the edge of the region the up deck shows. The frame's
// outer rows and columns are left alone.
QUILD_ROWS void outline_rows(uint32_t* frame, const uint8_t* m, int32_t f) {
    for (int32_t y = 1; y < kFrameHeight - 1; ++y) {
        const uint8_t* row = m + size_t(y) * kFrameWidth;
        uint32_t* __restrict out = frame + size_t(y) * kFrameWidth;
        for (int32_t x = 1; x < kFrameWidth - 1; ++x) {
            const uint32_t below = uint32_t(row[x - 1] < f) | uint32_t(row[x + 1] < f) |
                                   uint32_t(row[x - kFrameWidth] < f) |
                                   uint32_t(row[x + kFrameWidth] < f);
            const uint32_t edge = uint32_t(row[x] >= f) & below;
            out[x] = edge != 0 ? 0u : out[x];
        }
    }
}

void map(MixerContext& mixer, const MixerFrames& frames) {
    // The stored number is reduced as the score expects (it may stay negative);
    // the slot read is always brought into 0-19.
    mixer.fader_map_num %= kFaderMapCount;
    const int32_t f = transition_fader(mixer);
    if (render_end(mixer, frames, f)) return;
    render_deck(mixer, frames, 0);
    render_into(mixer, frames, 1, up_buffer(mixer));
    const uint8_t* m = fader_map_pixels(mixer.fader_maps, mixer.fader_map_num);
    uint32_t* frame = frames.target;
    select_by_map(blend_input(mixer, frames), m, f);
    if (mixer.state.fader_outline == 0) return;
    run_rows<outline_rows>(frame, m, f);
}

// luma_key (with the up picture) and shade (without): the weight comes from the
// up pixel's brightness through the level table.
void level_blend(MixerContext& mixer, const MixerFrames& frames, bool with_up) {
    const int32_t f = transition_fader(mixer);
    render_both(mixer, frames);
    auto& wide = mixer.wide_colour_table;
    const LevelBlend blend{colour_rows(mixer),
                           mixer.colour_table_ramp && colour_rows(mixer) != kZeroColourTable,
                           mixer.level_table.data() + f * 6,
                           f,
                           with_up,
                           wide.size() >= kColourTableBytes ? wide.data() : nullptr};
    blend_levels(blend_input(mixer, frames), blend);
}

void luma_key(MixerContext& mixer, const MixerFrames& frames) {
    level_blend(mixer, frames, true);
}
void shade(MixerContext& mixer, const MixerFrames& frames) {
    level_blend(mixer, frames, false);
}

void one_stripe(MixerContext& mixer, const MixerFrames& frames) {
    const int32_t f = transition_fader(mixer);
    if (render_end(mixer, frames, f)) return;
    render_deck(mixer, frames, 0);
    render_into(mixer, frames, 1, up_buffer(mixer));
    const int32_t h = f * 479 / 255;
    const int32_t y = rng_next(frames.rng) % (479 - h);
    const size_t at = size_t(y) * kFrameWidth;
    std::memcpy(frames.target + at, up_buffer(mixer) + at, size_t(h) * kRowBytes);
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

int32_t transition_fader(const MixerContext& mixer) {
    return std::clamp<int32_t>(mixer.state.cross_fade, 0, 255);
}

void build_level_table(std::array<int32_t, 2304>& table) {
    for (int32_t i = 0; i < 768; ++i) table[size_t(i)] = 0;
    for (int32_t m = 0; m < 768; ++m) table[size_t(768 + m)] = ((m / 3) / 2) * 256;
    for (int32_t i = 1536; i < 2304; ++i) table[size_t(i)] = 127 * 256;
}

}  // namespace quild
