// The event interpreter: one score event (name, argument) applied to the engine.
//
// The argument's first field runs up to the first comma, the second from there
// to the next comma. Numbers are read like atoi (leading white space, sign,
// digits up to the first other character, 0 when there are none), saturating
// at the 32-bit limits instead of overflowing. Unknown names do nothing.
#include "events/interpreter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "show/engine.h"
#include "events/argument.h"
#include "events/variables.h"
#include "mixer/mixer.h"

namespace quild {
namespace {

using Fields = ArgumentFields;

// Reads like atoi without overflow: skips space and \t through \r, takes one optional sign, then
// digits up to any other character. For example "  -12x" gives -12, "abc" gives 0 and
// "99999999999" gives INT32_MAX.
int32_t read_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping at 2^31 keeps value * 10 inside int64 and still lets "-2147483648" reach
        // INT32_MIN exactly; the clamp below turns a positive 2147483648 into INT32_MAX.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
    }
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// strnlen stops at `capacity`, so a full field with no NUL ends at the field's end instead of
// being read past it.
std::string_view bounded(const char* text, size_t capacity) {
    return std::string_view(text, strnlen(text, capacity));
}

// Copies `name` into a field of `capacity` bytes, cut to fit, NUL-terminated.
void copy_name(char* field, size_t capacity, std::string_view name) {
    // Needs a capacity of at least 1. With capacity 30, a 40-character name keeps its first 29
    // characters, and the memset zeroes every byte after them, so nothing of an earlier name
    // stays.
    const size_t n = std::min(name.size(), capacity - 1);
    std::memcpy(field, name.data(), n);
    std::memset(field + n, 0, capacity - n);
}

// Only "down", "up" and "downup" change the key target (to 0, 1 or 2); any other first field keeps
// the current one. The target change and the ctrl flags last only while this one input is
// delivered: afterwards the target is put back and the flags are cleared.
void key_event(Engine& engine, const Fields& f, uint8_t kind) {
    MixerContext& mixer = engine.mixer;
    InputRecord& input = mixer.input;
    const int32_t saved_target = mixer.key_target;
    if (f.first == "down") mixer.key_target = 0;
    if (f.first == "up") mixer.key_target = 1;
    if (f.first == "downup") mixer.key_target = 2;
    input.key_flag = 255;
    // The key is the last character of the second field, so "lctrl a" sends 'a' with left ctrl
    // held; an empty field sends 0.
    input.key = f.second.empty() ? 0 : f.second.back();
    if (f.second.find("lctrl") != std::string_view::npos) {
        input.ctrl_down = 1;
        input.lctrl_down = 1;
    }
    if (f.second.find("rctrl") != std::string_view::npos) {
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

// A name not listed here does nothing. The downup reset runs deck 0 before deck 1.
void mixer_action(Engine& engine, std::string_view action) {
    if (action == "swap_effects") {
        swap_effects(engine.mixer);
    } else if (action == "copy_effect_up") {
        copy_effect(engine.mixer, 0, 1);
    } else if (action == "copy_effect_down") {
        copy_effect(engine.mixer, 1, 0);
    } else if (action == "init_down_effect") {
        reset_deck_effect(engine.mixer, mixer_frames(engine), 0);
    } else if (action == "init_up_effect") {
        reset_deck_effect(engine.mixer, mixer_frames(engine), 1);
    } else if (action == "init_downup_effect") {
        reset_deck_effect(engine.mixer, mixer_frames(engine), 0);
        reset_deck_effect(engine.mixer, mixer_frames(engine), 1);
    }
}

void set_variable(Engine& engine, const Fields& f) {
    // An unknown variable name is ignored; otherwise the saturated number goes to both the live
    // variable and its last recorded copy.
    const int row = find_variable(f.first);
    if (row < 0) return;
    const int32_t value = read_number(f.second);
    variable_ref(engine, row) = value;
    engine.variables.last_recorded[size_t(row)] = value;
}

void set_transition(Engine& engine, std::string_view name) {
    MixerState& state = engine.mixer.state;
    // Both copies are cut to the ring entry's 29 characters so they always agree.
    const std::string_view cut = name.substr(0, kRingNameBytes - 1);
    copy_name(state.transition_name, sizeof state.transition_name, cut);
    // Folds a possibly negative ring_write into 0..kRingSize-1 (-1 becomes kRingSize - 1) before
    // indexing; the next write goes one slot on and wraps to 0.
    const int32_t write = ((state.ring_write % kRingSize) + kRingSize) % kRingSize;
    copy_name(state.ring[write], kRingNameBytes, cut);
    state.ring_write = (write + 1) % kRingSize;
}

}  // namespace

void dispatch_event(Engine& engine, const SequenceEntry& entry) {
    // Both fields are bounded by their array sizes. Names are matched exactly, and one that
    // matches nothing falls through every branch.
    const std::string_view name = bounded(entry.name, sizeof entry.name);
    const Fields f = split_argument(bounded(entry.argument, sizeof entry.argument));
    InputRecord& input = engine.mixer.input;
    if (name == "effect") {
        assign_effect(engine.mixer, mixer_frames(engine), f.first, f.second);
    } else if (name == "key_down") {
        key_event(engine, f, kInputKeyDown);
    } else if (name == "key_up") {
        key_event(engine, f, kInputKeyUp);
    } else if (name == "mixer") {
        mixer_action(engine, f.first);
    } else if (name == "value") {
        set_variable(engine, f);
    } else if (name == "fader") {
        set_transition(engine, f.first);
    } else if (name == "midi") {
        // The conversion to uint8_t wraps modulo 256, so a controller of 300 arrives as 44.
        apply_controller(engine, uint8_t(read_number(f.first)), uint8_t(read_number(f.second)));
    } else if (name == "mouse_position") {
        input.mouse_x = read_number(f.first);
        input.mouse_y = read_number(f.second);
        input.kind = kInputMouse;
        deliver_input(engine.mixer, mixer_frames(engine));
    } else if (name == "mouse_buttons") {
        input.mouse_button_a = uint8_t(read_number(f.first));
        input.mouse_button_b = uint8_t(read_number(f.second));
        input.kind = kInputMouse;
        deliver_input(engine.mixer, mixer_frames(engine));
    }
}

void apply_controller(Engine& engine, uint8_t controller, uint8_t value) {
    InputRecord& input = engine.mixer.input;
    input.midi_controller = controller;
    input.midi_value = value;
    input.kind = kInputMidi;
    // Controllers 101-108 fill slots 0-7 and 111-118 fill slots 8-15; any other controller only
    // sets the last controller and value.
    if (controller >= 101 && controller <= 108) input.controller_slots[controller - 101] = value;
    if (controller >= 111 && controller <= 118)
        input.controller_slots[controller - 111 + 8] = value;
    const uint8_t slot0 = input.controller_slots[0];
    // Slot 0 drives the cross fade at twice its value, with 127 mapped to 255 so the top of the
    // MIDI range gives the full 255: 64 gives 128, 126 gives 252.
    engine.mixer.state.cross_fade = slot0 == 127 ? 255 : int32_t(slot0) * 2;
    // Deck 0 gets the input message first, then deck 1.
    call_deck(engine.mixer, mixer_frames(engine), 0, kMsgInput);
    call_deck(engine.mixer, mixer_frames(engine), 1, kMsgInput);
}

}  // namespace quild
