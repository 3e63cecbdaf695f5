// MIDI learn joined to the show: the control that answers F12 and an action
// key becomes a rule, written to the end of the map file at once (through a
// temporary file and a rename, so the file is whole at every moment) and
// played from the next message on.
#pragma once

#include "events/midi_bytes.h"

namespace quild {

struct Engine;

// MIDI drain, while learning waits for a control: true when `message` was
// taken as the control (the rule is then made, or the overlay says why not).
bool learn_from_midi(Engine& engine, const MidiMessage& message);

}  // namespace quild
