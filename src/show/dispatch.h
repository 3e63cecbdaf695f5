// The event interpreter: one score event applied to the running show.
//
// Each row of the event table (events/event_table.h) has one handler here,
// and each row of the mixer-action table one action. Names outside the
// tables do nothing, and so do "start" and "end", which the shell reads from
// the score itself.
#pragma once

#include <cstdint>

#include "events/sequence.h"

namespace quild {

struct Engine;

void dispatch_event(Engine& engine, const SequenceEntry& entry);
// A MIDI controller change: the controller slots, the fader, and both decks.
void apply_controller(Engine& engine, uint8_t controller, uint8_t value);

}  // namespace quild
