// MIDI learn in a live window: F12, the key of an action, then a control.
//
// The key is not played: it says which event the new rule makes (the event
// that key would have sent; the fader keys and the wheel make the control's
// value the fader's). The next channel message that can be a source (a note
// on, a control change, a program change, pitch bend) becomes the rule's
// source, on its own channel and number. The show then appends the rule to
// the map file and plays it from the next message on. Escape, or F12 again,
// cancels. Everything here runs on the engine thread.
#pragma once

#include <cstdint>

#include "events/control_map.h"
#include "events/midi_bytes.h"
#include "live/key_map.h"
#include "live/live_view.h"

namespace quild {

enum class LearnStep : uint8_t {
    Off,
    Action,   // waiting for the key of an action
    Control,  // waiting for a control
    Done,     // `line` holds the rule made, or why none was
};

struct LearnState {
    LearnStep step = LearnStep::Off;
    char name[20] = {};       // the action's event
    char argument[32] = {};   // its argument; a value action's holds a placeholder
    char line[96] = {};       // what the overlay says of the last learning
    bool failed = false;      // the last learning made no rule
    int32_t shown_until = 0;  // show time until which a Done line is shown
};

// F12: starts learning, or cancels it when it is under way.
void toggle_learning(LearnState& learn);
// Escape: cancels learning under way; false when there was none.
bool cancel_learning(LearnState& learn);
// A key while waiting for an action: takes the event it stands for (keys
// without one, like Tab, are passed over). `target` is the deck the keys play.
void learn_action(LearnState& learn, const LiveShowView& show, const KeyBinding& key,
                  int32_t target);
// The rule a message makes for the learnt action; false when the message
// cannot be a source (a note off, channel pressure, ...).
bool learnt_rule(const LearnState& learn, const MidiMessage& message, ControlRule& rule);

}  // namespace quild
