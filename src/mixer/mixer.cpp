// STUB: replaced by the deck model and mixer step.
#include "mixer/mixer.h"

#include "core/engine.h"

namespace quild {
// Every function here returns at once: the effect table comes back empty, and no deck, buffer,
// input or mixer state of the engine is read or changed.
std::vector<EffectRow> default_effect_table() { return {}; }
void call_deck(Engine&, int32_t, uint8_t, CallRecord&) {}
void render_deck(Engine&, int32_t) {}
void advance_decks(Engine&, uint32_t) {}
void deliver_input(Engine&) {}
void assign_effect(Engine&, std::string_view, std::string_view) {}
void reset_deck_effect(Engine&, int32_t) {}
void swap_effects(Engine&) {}
void copy_effect(Engine&, int32_t, int32_t) {}
void load_effects(Engine&) {}
void init_mixer_buffers(Engine&) {}
void reset_mixer_state(Engine&) {}
void mix_frame(Engine&, uint32_t) {}
}  // namespace quild
