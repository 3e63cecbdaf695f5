/*
 * Runs MIDI learn as a small state machine on `LearnState`. `toggle_learning` and
 * `cancel_learning` move the step between Off, Action and Control. `learn_action` stores the event
 * name and argument a key stands for and moves on to Control. `learnt_rule` then builds a rule
 * line from a MIDI message's channel and number plus the stored name and argument, and hands that
 * line to the control map's parser.
 */
#include "live/learn.h"

#include <cstdio>

#include "events/event_table.h"
#include "events/mixer_actions.h"
#include "mixer/transitions.h"

namespace quild {

namespace {

// The fader from the control's whole range, whatever its resolution.
constexpr const char* kFaderValue = "101,{value:0..127}";

// snprintf with "%s" cuts each text to its buffer and always ends it with a NUL; the step moves to
// Control only through here.
void set_action(LearnState& learn, const char* name, const char* argument) {
    std::snprintf(learn.name, sizeof learn.name, "%s", name);
    std::snprintf(learn.argument, sizeof learn.argument, "%s", argument);
    learn.step = LearnStep::Control;
}

}  // namespace

// A learning under way is only cancelled. Otherwise the whole state is reset, so a Done line,
// `failed` and `shown_until` from the last learning are cleared before waiting for an action.
void toggle_learning(LearnState& learn) {
    if (cancel_learning(learn)) return;
    learn = LearnState{};
    learn.step = LearnStep::Action;
}

// Off and Done are not under way: they return false and keep the state, so a Done line stays on
// screen.
bool cancel_learning(LearnState& learn) {
    if (learn.step != LearnStep::Action && learn.step != LearnStep::Control) return false;
    learn.step = LearnStep::Off;
    return true;
}

// An out-of-range or empty index, or a key with no learnable action, returns with the step still
// at Action, so the next key is tried.
void learn_action(LearnState& learn, const LiveShowView& show, const KeyBinding& key,
                  int32_t target) {
    char argument[32];
    // Effects go on one deck: the target's, or the down deck for both.
    const char* deck = kDeckWords[target == 1 ? 1 : 0];
    switch (key.action) {
        case LiveAction::Letter:
            // The argument takes the target's own deck word, including the word for both decks,
            // and the letter without any Ctrl words.
            std::snprintf(argument, sizeof argument, "%s,%c", kDeckWords[target], char(key.value));
            set_action(learn, event_name(EventId::KeyDown), argument);
            break;
        case LiveAction::Effect:
            if (key.value < 0 || key.value >= show.effect_count || !show.effects[key.value]) return;
            std::snprintf(argument, sizeof argument, "%s,%s", deck, show.effects[key.value]);
            set_action(learn, event_name(EventId::Effect), argument);
            break;
        case LiveAction::Transition:
            if (key.value < 0 || key.value >= kTransitionCount) return;
            // A transition key becomes a Fader event whose argument is the transition's name.
            set_action(learn, event_name(EventId::Fader), kTransitions[key.value].name);
            break;
        case LiveAction::Mixer:
            if (key.value < 0 || key.value >= kMixerActionCount) return;
            set_action(learn, event_name(EventId::Mixer), kMixerActionTable[key.value].name);
            break;
        case LiveAction::Fader:
            // A fader key becomes a Midi event on controller 101 whose value part is the
            // placeholder `kFaderValue`.
            set_action(learn, event_name(EventId::Midi), kFaderValue);
            break;
        default:
            break;
    }
}

// The low nibble of the status byte is the channel and the high nibble is the message type. For
// example, status 0xB3 with data1 7 makes a Cc source with number 7 on channel 3. `rule` is
// written only by `parse_control_rule`.
bool learnt_rule(const LearnState& learn, const MidiMessage& message, ControlRule& rule) {
    const int32_t channel = message.status & 0x0F;
    ControlRule made;
    made.channel = channel;
    switch (message.status & 0xF0) {
        case 0x90:
            // A note on with velocity 0 counts as a note off under MIDI convention and makes no
            // rule.
            if (message.data2 == 0) return false;  // a note off
            made.source = ControlSource::Note;
            made.number = message.data1;
            break;
        case 0xB0:
            made.source = ControlSource::Cc;
            made.number = message.data1;
            break;
        case 0xC0:
            made.source = ControlSource::Program;
            made.number = message.data1;
            break;
        case 0xE0:
            made.source = ControlSource::PitchBend;
            // Pitch bend carries no controller number, so the rule matches any.
            made.number = kAnyControl;
            break;
        default:
            return false;
    }
    // The rule as it would be read from its line: the map reader's checks
    // apply to it too.
    std::string text = control_rule_text(made) + learn.name;
    // With an empty argument, no comma is added and the line ends at the event name.
    if (learn.argument[0] != '\0') text.append(",").append(learn.argument);
    bool blank = false;
    std::string error;
    // A line that parses but comes out blank makes no rule, the same as a parse error.
    return parse_control_rule(text, rule, blank, error) && !blank;
}

}  // namespace quild
