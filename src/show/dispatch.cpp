// The argument's fields and numbers are read as events/argument.h says. An
// unknown deck word of a key event leaves the keys on the down deck.
#include "show/dispatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "events/argument.h"
#include "events/event_table.h"
#include "events/mixer_actions.h"
#include "events/variables.h"
#include "mixer/mixer.h"
#include "show/engine.h"
#include "show/feedback.h"
#include "show/show_variables.h"

namespace quild {
namespace {

using Fields = ArgumentFields;

// Entry fields are fixed arrays that may lack a NUL, so the view stops at the first NUL or at
// capacity, whichever comes first.
std::string_view bounded(const char* text, size_t capacity) {
    return std::string_view(text, strnlen(text, capacity));
}

// Copies `name` into a field of `capacity` bytes, cut to fit, NUL-terminated.
void copy_name(char* field, size_t capacity, std::string_view name) {
    // One byte is kept for the terminator; the memset then zeroes the rest of the field, so no
    // bytes of a longer earlier name remain.
    const size_t n = std::min(name.size(), capacity - 1);
    std::memcpy(field, name.data(), n);
    std::memset(field + n, 0, capacity - n);
}

// ---- mixer actions, one per row of the mixer-action table

void reset_down(Engine& engine) {
    reset_deck_effect(engine.mixer, mixer_frames(engine), 0);
}
void reset_up(Engine& engine) {
    reset_deck_effect(engine.mixer, mixer_frames(engine), 1);
}

struct ActionHandler {
    MixerAction id;
    void (*run)(Engine& engine);
};

// Indexed by size_t of the action id in mixer_event; the static_assert below checks that each
// entry's id matches the table row at the same index, so reordering one table without the other
// fails to compile.
constexpr ActionHandler kActionHandlers[kMixerActionCount] = {
    {MixerAction::SwapEffects, [](Engine& e) { swap_effects(e.mixer); }},
    {MixerAction::CopyEffectDown, [](Engine& e) { copy_effect(e.mixer, 1, 0); }},
    {MixerAction::CopyEffectUp, [](Engine& e) { copy_effect(e.mixer, 0, 1); }},
    {MixerAction::InitDownEffect, reset_down},
    {MixerAction::InitUpEffect, reset_up},
    {MixerAction::InitDownupEffect,
     [](Engine& e) {
         reset_down(e);
         reset_up(e);
     }},
};

constexpr bool actions_in_table_order() {
    for (int32_t i = 0; i < kMixerActionCount; ++i)
        if (kActionHandlers[i].id != kMixerActionTable[i].id) return false;
    return true;
}
static_assert(actions_in_table_order(), "one handler per mixer action, in table order");

// ---- events, one handler per row of the event table

void key_event(Engine& engine, const Fields& f, uint8_t kind) {
    MixerContext& mixer = engine.mixer;
    InputRecord& input = mixer.input;
    // The key target is set for this event only and restored at the end, so a deck word never
    // changes where later keys go; an unknown deck word keeps the current target.
    const int32_t saved_target = mixer.key_target;
    const int32_t deck = find_deck_word(f.first);
    if (deck >= 0) mixer.key_target = deck;
    input.key_flag = 255;
    // The key is the last character of the second field; an empty field delivers key 0.
    input.key = f.second.empty() ? 0 : f.second.back();
    // Ctrl is held only for this delivery and cleared right after, so a score key never leaves
    // ctrl down for the next input.
    if (f.second.find(kLeftCtrlWord) != std::string_view::npos) {
        input.ctrl_down = 1;
        input.lctrl_down = 1;
    }
    if (f.second.find(kRightCtrlWord) != std::string_view::npos) {
        input.ctrl_down = 1;
        input.rctrl_down = 1;
    }
    input.kind = kind;
    deliver_input(engine.mixer, mixer_frames(engine));
    input.ctrl_down = 0;
    input.lctrl_down = 0;
    input.rctrl_down = 0;
    mixer.key_target = saved_target;
}

void no_event(Engine&, const Fields&) {}

void effect_event(Engine& engine, const Fields& f) {
    assign_effect(engine.mixer, mixer_frames(engine), f.first, f.second);
}

void key_down_event(Engine& engine, const Fields& f) {
    key_event(engine, f, kInputKeyDown);
}

void key_up_event(Engine& engine, const Fields& f) {
    key_event(engine, f, kInputKeyUp);
}

void mixer_event(Engine& engine, const Fields& f) {
    const MixerActionRow* row = find_mixer_action(f.first);
    if (row != nullptr) kActionHandlers[size_t(row->id)].run(engine);
}

void value_event(Engine& engine, const Fields& f) {
    const int row = find_variable(f.first);
    if (row < 0) return;
    const int32_t value = read_number(f.second);
    variable_ref(engine, row) = value;
    engine.variables.last_recorded[size_t(row)] = value;
}

void fader_event(Engine& engine, const Fields& f) {
    MixerState& state = engine.mixer.state;
    // Both copies are cut to the ring entry's 29 characters so they always agree.
    const std::string_view cut = f.first.substr(0, kRingNameBytes - 1);
    copy_name(state.transition_name, sizeof state.transition_name, cut);
    // The write index is brought into 0..kRingSize-1 even when negative: ring_write -1 gives (-1 %
    // kRingSize) + kRingSize, which is kRingSize-1.
    const int32_t write = ((state.ring_write % kRingSize) + kRingSize) % kRingSize;
    copy_name(state.ring[write], kRingNameBytes, cut);
    state.ring_write = (write + 1) % kRingSize;
    // A plugin mixer's parameters can be set from now on, before its first frame.
    PluginSlot& mixer_slot = engine.mixer.plugin_choices.fader;
    // The fader's plugin slot is renamed only for a plugin transition whose name differs, so
    // repeating the same fader event keeps the slot as it is.
    if (is_plugin_transition(cut) && slot_name(mixer_slot) != cut) set_slot_name(mixer_slot, cut);
}

void midi_event(Engine& engine, const Fields& f) {
    apply_controller(engine, uint8_t(read_number(f.first)), uint8_t(read_number(f.second)));
}

void mouse_position_event(Engine& engine, const Fields& f) {
    InputRecord& input = engine.mixer.input;
    input.mouse_x = read_number(f.first);
    input.mouse_y = read_number(f.second);
    input.kind = kInputMouse;
    deliver_input(engine.mixer, mixer_frames(engine));
}

void mouse_buttons_event(Engine& engine, const Fields& f) {
    InputRecord& input = engine.mixer.input;
    input.mouse_button_a = uint8_t(read_number(f.first));
    input.mouse_button_b = uint8_t(read_number(f.second));
    input.kind = kInputMouse;
    deliver_input(engine.mixer, mixer_frames(engine));
}

// A refused plugin event says why on the error stream; the show goes on.
void refused(std::string_view event, const Fields& f, const std::string& why) {
    std::fprintf(stderr, "quild: %.*s,%.*s,%.*s refused: %s\n", int(event.size()), event.data(),
                 int(f.first.size()), f.first.data(), int(f.second.size()), f.second.data(),
                 why.c_str());
}

void filter_event(Engine& engine, const Fields& f) {
    const int32_t deck = find_deck_word(f.first);
    // A deck value of 2 applies to both decks, 0 or 1 to that deck alone; a negative value drops
    // the event.
    if (deck < 0) return;
    for (int32_t d = 0; d < 2; ++d) {
        if (deck != 2 && deck != d) continue;
        // The no-filter word clears the deck's filters instead of adding one; a refusal on one
        // deck still lets the other deck try.
        if (f.second == kNoFilterWord) {
            clear_filters(engine.mixer, d);
            continue;
        }
        const std::string why = add_filter(engine.mixer, d, f.second);
        if (!why.empty()) refused("filter", f, why);
    }
}

// A frei0r plugin's parameter, or one of an effect that takes parameters (a
// clip) on the deck the target names.
void param_event(Engine& engine, const Fields& f) {
    // A target naming a plugin slot sets that plugin's parameter; any other target is tried on the
    // deck's effect. Either way, a refusal is only reported and the show goes on.
    PluginSlot* slot = plugin_target(engine.mixer, f.first);
    const std::string why =
        slot != nullptr
            ? set_plugin_param(engine.mixer.plugins, *slot, read_number(f.second), f.rest)
            : set_deck_param(engine.mixer, mixer_frames(engine), f.first, read_number(f.second),
                             f.rest);
    if (!why.empty()) refused("param", f, why);
}

struct EventHandler {
    EventId id;
    void (*run)(Engine& engine, const Fields& f);
};

// Indexed by size_t of row->id in dispatch_event; start and end have nothing to do here.
constexpr EventHandler kEventHandlers[kEventCount] = {
    {EventId::Start, no_event},
    {EventId::End, no_event},
    {EventId::Effect, effect_event},
    {EventId::KeyDown, key_down_event},
    {EventId::KeyUp, key_up_event},
    {EventId::Mixer, mixer_event},
    {EventId::Value, value_event},
    {EventId::Fader, fader_event},
    {EventId::Midi, midi_event},
    {EventId::MousePosition, mouse_position_event},
    {EventId::MouseButtons, mouse_buttons_event},
    {EventId::Filter, filter_event},
    {EventId::Param, param_event},
};

constexpr bool events_in_table_order() {
    for (int32_t i = 0; i < kEventCount; ++i)
        if (kEventHandlers[i].id != kEventTable[i].id) return false;
    return true;
}
static_assert(events_in_table_order(), "one handler per event, in table order");

}  // namespace

void dispatch_event(Engine& engine, const SequenceEntry& entry) {
    // Unknown names return before anything happens, so they leave no feedback and no event time
    // behind.
    const EventRow* row = find_event(bounded(entry.name, sizeof entry.name));
    if (row == nullptr) return;
    const std::string_view argument = bounded(entry.argument, sizeof entry.argument);
    // Feedback is noted before the handler runs, so it is recorded even when the handler then
    // ignores the argument.
    note_applied_event(engine.feedback, row->name, argument);
    const Fields f = split_argument(argument);
    // event_time carries the entry's own time to the mixer (through mixer_frames) only while its
    // handler runs, and is -1 again afterwards.
    engine.event_time = entry.time;
    kEventHandlers[size_t(row->id)].run(engine, f);
    engine.event_time = -1;
}

void apply_controller(Engine& engine, uint8_t controller, uint8_t value) {
    InputRecord& input = engine.mixer.input;
    input.midi_controller = controller;
    input.midi_value = value;
    input.kind = kInputMidi;
    // Controllers 101-108 fill slots 0-7 and 111-118 fill slots 8-15; any other controller only
    // sets midi_controller and midi_value.
    if (controller >= 101 && controller <= 108) input.controller_slots[controller - 101] = value;
    if (controller >= 111 && controller <= 118)
        input.controller_slots[controller - 111 + 8] = value;
    const uint8_t slot0 = input.controller_slots[0];
    // Slot 0 drives the cross-fade on a 0-255 scale: 64 gives 128, and 127 gives 255 rather than
    // 254, so the far end is reached.
    engine.mixer.state.cross_fade = slot0 == 127 ? 255 : int32_t(slot0) * 2;
    // Both decks hear every controller change, down deck first, whether or not it filled a slot.
    call_deck(engine.mixer, mixer_frames(engine), 0, kMsgInput);
    call_deck(engine.mixer, mixer_frames(engine), 1, kMsgInput);
}

}  // namespace quild
