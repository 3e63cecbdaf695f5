// The deck model and the mixer step.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "mixer/effect.h"

namespace quild {

struct Engine;
struct MixerContext;

void call_deck(Engine& engine, int32_t deck, uint8_t message, CallRecord& rec);
void render_deck(Engine& engine, int32_t deck);
void advance_decks(Engine& engine, uint32_t ticks);
void deliver_input(Engine& engine);
void assign_effect(Engine& engine, std::string_view deck_word, std::string_view effect_name);
void reset_deck_effect(Engine& engine, int32_t deck);
void swap_effects(Engine& engine);
void copy_effect(Engine& engine, int32_t from_deck, int32_t to_deck);
// Message 0 then 1 to every enabled effect, then the colour table and fader maps.
void load_effects(Engine& engine);
// Sets `colour_table_ramp` from the table now in `mixer` (after any change
// to the table).
void note_colour_table(MixerContext& mixer);
// Deck buffers and level table (after load_effects).
void init_mixer_buffers(Engine& engine);
// Mixer state to fader 0 and transition "cross"; input record zeroed.
void reset_mixer_state(Engine& engine);
void mix_frame(Engine& engine, uint32_t ticks);

}  // namespace quild
