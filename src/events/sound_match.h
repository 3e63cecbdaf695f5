// The sound rules of a controller map (events/control_map.h) at work: what
// the show hears, one reading per analysed block, becomes the rules' events.
//
// Each reading moves every sound rule on by one block: its value (level, a
// band, the tempo) is smoothed when the rule asks, a threshold rule notes a
// crossing upwards, a trigger rule (onset, beat) notes its trigger. At the
// end of a frame `emit_sound_events` makes the events of the rules that
// fired since the last frame, once each, and of the value rules whose
// written number changed. The state this keeps is plain data that the show
// state holds, so a snapshot restores it.
//
// Nothing here allocates: it runs inside every timeline frame.
#pragma once

#include <cstdint>
#include <span>

#include "core/sound_reading.h"
#include "events/control_map.h"
#include "events/control_match.h"

namespace quild {

inline constexpr int32_t kNothingWritten = INT32_MIN;

// What one rule keeps from one block to the next.
struct SoundRuleState {
    float value = 0;                    // after smoothing
    int32_t written = kNothingWritten;  // the number its last event wrote
    uint8_t above = 0;                  // the value stands above the threshold
    uint8_t fired = 0;                  // a trigger or crossing waits for the frame's end
    uint8_t primed = 0;                 // `value` holds a reading
    uint8_t spare = 0;
};

// The value a rule reads from one reading.
float sound_value(const ControlRule& rule, const SoundReading& reading);

// Moves every sound rule of `map` on by one reading of `block_seconds`;
// `states` has one entry per rule of the map.
void hear_sound(const ControlMap& map, std::span<SoundRuleState> states,
                const SoundReading& reading, double block_seconds);

// The events of the rules that fired since the last call and of the value
// rules whose number changed, in the order of the map.
void emit_sound_events(const ControlMap& map, std::span<SoundRuleState> states, void* user,
                       ControlEmit emit);

}  // namespace quild
