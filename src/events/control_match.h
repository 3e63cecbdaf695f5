// Matching MIDI and OSC messages against a controller map
// (events/control_map.h) and writing the events its rules make.
//
// Every rule that matches a message makes its event, in the order of the
// map. A message that some rule matches is claimed: it never reaches the
// built-in controllers, even when the rule made no event this time. A rule
// without a placeholder is a trigger: it fires for a value above the bottom
// of its range (a pad's hit, a button's press) and not for the release,
// except noteoff and program rules, which fire for every message.
//
// Note on with velocity 0 is a note off. A cc14 rule for controller N takes
// N (coarse) and N + 32 (fine) and fires once both halves have come, in
// either order, since it last fired. Pitch bend is 14 bits, 0..16383.
//
// Nothing here allocates or blocks: matching runs for every message.
#pragma once

#include <cstdint>
#include <string_view>

#include "events/control_map.h"
#include "events/midi_bytes.h"

namespace quild {

// What the cc14 rules keep between the two halves of a pair.
struct Cc14Pairs {
    uint8_t coarse[16][32] = {};
    uint8_t fine[16][32] = {};
    uint8_t halves[16][32] = {};  // bit 0: coarse came, bit 1: fine came
};

// An OSC message's first argument.
enum class OscValueKind : uint8_t { None, Float, Int, Bool };
struct OscValue {
    OscValueKind kind = OscValueKind::None;
    float real = 0;     // Float
    int32_t whole = 0;  // Int, Bool (0 or 1)
};

using ControlEmit = void (*)(void* user, const char* name, const char* argument);

// The number a rule's placeholder writes for `value` within `range` (clamped
// to it): the value rounded, or mapped onto LO..HI and rounded.
long control_number(const ControlRule& rule, double value, SourceRange range);

// The argument a rule makes for `value` within `range` (clamped to it), cut
// to `capacity` - 1 characters and NUL-terminated.
void control_argument(const ControlRule& rule, double value, SourceRange range, char* out,
                      size_t capacity);

// True when a rule claims the message; each matching rule's event goes to `emit`.
bool match_midi(const ControlMap& map, Cc14Pairs& pairs, const MidiMessage& message, void* user,
                ControlEmit emit);
bool match_osc(const ControlMap& map, std::string_view address, const OscValue& value, void* user,
               ControlEmit emit);

}  // namespace quild
