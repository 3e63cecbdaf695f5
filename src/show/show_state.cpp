#include "show/show_state.h"

#include "core/content_hash.h"
#include "core/state_archive.h"
#include "events/sequence.h"
#include "show/engine.h"

namespace quild {
namespace {

// Field by field, so that no padding byte reaches a snapshot or its hash.
void visit_clock(ClockState& clock, StateArchive& archive) {
    archive.value(clock.started);
    archive.value(clock.clock_base);
    archive.value(clock.start_offset);
    archive.value(clock.show_time);
    archive.value(clock.last_show_time);
    archive.value(clock.end_time);
    archive.value(clock.frames);
}

void visit_input(InputRecord& input, StateArchive& archive) {
    archive.value(input.kind);
    archive.value(input.key);
    archive.value(input.key_flag);
    archive.value(input.ctrl_down);
    archive.value(input.lctrl_down);
    archive.value(input.rctrl_down);
    archive.value(input.mouse_x);
    archive.value(input.mouse_y);
    archive.value(input.mouse_button_a);
    archive.value(input.mouse_button_b);
    archive.value(input.midi_controller);
    archive.value(input.midi_value);
    archive.value(input.controller_slots);
}

void visit_slot(PluginSlot& slot, StateArchive& archive) {
    archive.value(slot.name);
    archive.value(slot.set);
    archive.value(slot.values);
}

// The frei0r plugins the show chose: filter chains and the fader's mixer
// (a deck's source is its effect block). Their running instances are made
// again from these names.
void visit_plugin_choices(PluginChoices& choices, StateArchive& archive) {
    for (FilterChain& chain : choices.chains) {
        archive.value(chain.count);
        for (PluginSlot& slot : chain.filters) visit_slot(slot, archive);
    }
    visit_slot(choices.fader, archive);
}

}  // namespace

void visit_show_state(Engine& engine, StateArchive& archive) {
    archive.value(engine.quit_state);
    visit_clock(engine.clock, archive);
    archive.value(engine.rng);
    archive.value(engine.variables);

    archive.fixed(engine.frame_buffer);
    for (auto& frame : engine.scratch) archive.fixed(frame);
    archive.fixed(engine.grey_scratch);

    MixerContext& mixer = engine.mixer;
    for (Deck& deck : mixer.decks) {
        archive.value(deck.effect);
        archive.sized(deck.saved);
    }
    archive.value(mixer.key_target);
    visit_input(mixer.input, archive);
    archive.value(mixer.state);
    archive.value(mixer.fader_map_num);
    for (Image& map : mixer.fader_maps) archive.fixed(map.grey);
    for (auto& buffer : mixer.deck_buffers) archive.fixed(buffer);
    visit_plugin_choices(mixer.plugin_choices, archive);

    visit_sequence(engine.sequence, archive);
    visit_sound_hearing(engine.sound, archive);

    // Effects: what of each one's per-show data changes (counters, the wild
    // mesh); their state blocks are the decks' saved blocks above.
    visit_effect_states(mixer, archive);
}

std::vector<uint8_t> save_show_state(Engine& engine) {
    std::vector<uint8_t> bytes;
    StateArchive archive(bytes);
    visit_show_state(engine, archive);
    return bytes;
}

bool restore_show_state(Engine& engine, const uint8_t* data, size_t size) {
    StateArchive archive(data, size);
    visit_show_state(engine, archive);
    return archive.complete();
}

uint64_t hash_show_state(Engine& engine) {
    const std::vector<uint8_t> bytes = save_show_state(engine);
    return content_hash(bytes.data(), bytes.size());
}

}  // namespace quild
