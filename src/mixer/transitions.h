// The transition table: how the two decks make up the frame buffer each frame.
//
// Each transition reads the fader (clamped to 0-255 where it is read) and the
// mixer state, renders the decks it needs through render_deck, and writes the
// frame `frames.target`. Rows are walked in order; the first exact,
// case-sensitive name match wins.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quild {

struct MixerContext;
struct MixerFrames;

using TransitionEntry = void (*)(MixerContext& mixer, const MixerFrames& frames);

struct TransitionRow {
    TransitionEntry run;
    const char* name;
};

inline constexpr int kTransitionCount = 10;

// The ten transitions in table order: cross, strobo, stripe, fat_stripe, shift1,
// shift2, map, luma_key, shade, 1stripe.
extern const TransitionRow kTransitions[kTransitionCount];

// The first row called `name`, or null.
const TransitionRow* find_transition(std::string_view name);

// The fader as the transitions use it: cross_fade clamped to 0-255.
int32_t transition_fader(const MixerContext& mixer);

// Fills the level table: colour-table row offsets indexed by fader * 6 + B + G + R.
void build_level_table(std::array<int32_t, 2304>& table);

}  // namespace quild
