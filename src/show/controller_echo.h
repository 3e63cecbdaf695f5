// Values sent back to a controller (with --live, on the output side of the
// virtual MIDI port "quild"): for each `cc` rule of the map whose event sets
// one of the effects' controllers (`midi,101..108|111..118,{value...}`) or a
// variable (`value,NAME,{value...}`), the show's current value is sent as
// that controller whenever the score or another source changes it, so
// motorised faders and LED rings follow a replay. The value goes back through
// the rule's scaling the other way, on the rule's channel (channel 1 for *).
//
// A value the controller itself just set is not sent back: the drain notes
// the state each of its messages left, and a target is echoed only once the
// state differs from that. Nothing here allocates: the targets are planned
// when the map is read or a rule is learnt.
#pragma once

#include <cstdint>

#include "events/control_map.h"
#include "events/midi_bytes.h"

namespace quild {

namespace platform {
class Midi;
}

struct Engine;

inline constexpr int32_t kEchoTargets = 64;  // cc rules followed, in map order

struct EchoTarget {
    uint8_t channel = 0;  // 0-15: the rule's, or the last message's for *
    bool any_channel = false;
    uint8_t number = 0;    // the controller
    int16_t slot = -1;     // controller slot 0-15, or -1 for a variable
    int16_t variable = 0;  // variable row
    Placeholder placeholder = Placeholder::Value;
    int32_t low = 0;
    int32_t high = 127;
    int32_t sent = -1;           // controller value last sent or received; -1: none
    int32_t state_at_sent = -1;  // the show's value then
};

struct ControllerEcho {
    EchoTarget targets[kEchoTargets];
    int32_t count = 0;
};

// The targets of the rules of `map` and `learned` (the first 64).
void plan_controller_echo(ControllerEcho& echo, const ControlMap& map, const ControlMap& learned);
// MIDI drain, after a message acted: what the controller shows now.
void note_controller_input(Engine& engine, const MidiMessage& message);
// After the frame: sends each target whose value the show changed.
void echo_controllers(Engine& engine, platform::Midi& out);

}  // namespace quild
