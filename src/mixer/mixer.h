// The deck model and the mixer step.
//
// The mixer works on a MixerContext and is handed, per call, the frames it
// draws with and the show's generator (MixerFrames); at load, the pack, the
// load status and the show's image cache (LoadContext).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/rng.h"
#include "effect_api/effect.h"
#include "mixer/mixer_state.h"

namespace quild {

class StateArchive;

// What the decks and transitions draw with.
struct MixerFrames {
    uint32_t* target = nullptr;       // the frame to fill, 640 x 480
    Rng& rng;                         // the show's generator
    int32_t show_time = 0;            // ms of show time of this frame
    std::span<uint32_t> scratch;      // a spare frame the effects may use during a call
    std::span<uint8_t> grey_scratch;  // 640 x 480 bytes, likewise
    int64_t deadline_us = 0;          // when a live frame should be done, or 0 (FrameContext)
    int32_t event_time = -1;          // the score entry's show time being applied, or -1
};

// The context of one call of an effect on `block`, from the mixer's frames and
// input record; ticks and control are 0.
FrameContext frame_context(MixerContext& mixer, const MixerFrames& frames, int32_t deck,
                           void* block);

// Calls the deck's effect with `message` (1-4) on the deck's own block;
// nothing for an empty deck or a deck number other than 0 and 1.
void call_deck(MixerContext& mixer, const MixerFrames& frames, int32_t deck, uint8_t message,
               uint8_t ticks = 0, uint8_t control = 0);
// Message 4 into frames.target; an empty deck clears it.
void render_deck(MixerContext& mixer, const MixerFrames& frames, int32_t deck);
void advance_decks(MixerContext& mixer, const MixerFrames& frames, uint32_t ticks);
// Message 3 to the deck(s) of the key target.
void deliver_input(MixerContext& mixer, const MixerFrames& frames);
void assign_effect(MixerContext& mixer, const MixerFrames& frames, std::string_view deck_word,
                   std::string_view effect_name);
// Message 1 on the deck's block again. A row that stands for many names
// (a clip, a frei0r source) gets the block as it was, to keep its name.
void reset_deck_effect(MixerContext& mixer, const MixerFrames& frames, int32_t deck);
// "param,DECK,INDEX,VALUE" for the effect on deck `deck_word` ("down" or
// "up") when its entry takes parameters (EffectEntry::param): "" when done
// or when the deck holds no such effect, otherwise why not.
std::string set_deck_param(MixerContext& mixer, const MixerFrames& frames,
                           std::string_view deck_word, int32_t index, std::string_view value);
void swap_effects(MixerContext& mixer);
void copy_effect(MixerContext& mixer, int32_t from_deck, int32_t to_deck);

// Makes every enabled effect's per-show data and sends it message 0 (with
// `load`, its name filled in per row) and message 1 on a block of its own,
// loads the frei0r filters and mixer (load_plugin_entries), then the colour
// table and fader maps.
void load_effects(MixerContext& mixer, LoadContext load, const MixerFrames& frames);
// Sets `colour_table_ramp` from the table now in `mixer` (after any change
// to the table).
void note_colour_table(MixerContext& mixer);
// Deck buffers and level table (after load_effects).
void init_mixer_buffers(MixerContext& mixer);
// Mixer state to fader 0 and transition "cross"; input record zeroed.
void reset_mixer_state(MixerContext& mixer);
void mix_frame(MixerContext& mixer, const MixerFrames& frames, uint32_t ticks);

// Visits, row by row, what of each loaded effect's per-show data changes while
// the show runs (the decks' blocks are visited with the decks).
void visit_effect_states(MixerContext& mixer, StateArchive& archive);

}  // namespace quild
