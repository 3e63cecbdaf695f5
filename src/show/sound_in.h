// What the show hears, joined to the running show: readings of the
// soundtrack or of a live input (core/sound_reading.h) move the controller
// map's sound rules on (events/sound_match.h), and at the end of the hearing
// their events are applied like a controller's.
//
// The listen feature (show/features/listen.cpp) calls these inside every
// timeline frame, after the MIDI and live drains and before the due score
// entries. The rules' state and the soundtrack's position are show state
// (visited by show/show_state.cpp), so snapshots, seeks and loops restore
// them; the meter is only what the overlay draws.
#pragma once

#include <cstdint>
#include <vector>

#include "core/sound_reading.h"
#include "events/sound_match.h"

namespace quild {

struct Engine;
class StateArchive;

// The overlay's meter: the latest reading and when the last onset and beat came.
struct SoundMeter {
    bool on = false;  // the show listens
    SoundReading latest;
    int32_t onset_ms = INT32_MIN;  // show time of the last onset
    int32_t beat_ms = INT32_MIN;
};

struct SoundHearing {
    std::vector<SoundRuleState> rules;  // one per rule of the engine's map
    int64_t next_block = -1;            // the soundtrack's next block to hear; -1: none yet
    SoundMeter meter;                   // not show state
};

// Makes the rules' state for the engine's map (before the show starts).
void prepare_sound_rules(Engine& engine);

// One reading of `block_seconds` of sound.
void hear_reading(Engine& engine, const SoundReading& reading, double block_seconds);

// Applies the events of the rules that fired since the last call, recorded
// into the score (a live input) or not (the soundtrack, which a replay hears
// again).
void apply_sound_events(Engine& engine, bool record);

void visit_sound_hearing(SoundHearing& hearing, StateArchive& archive);

}  // namespace quild
