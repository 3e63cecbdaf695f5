// The drivers a backend gets for the ones it lacks. They keep no state, so
// one of each serves every platform.
#pragma once

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/midi.h"

namespace quild::platform {

// Accepts every call and plays nothing: the show runs silent, without a warning.
Audio& silent_audio();
// Offers no devices.
Midi& no_midi();
// Sends nothing and has no pointer.
Input& no_input();

}  // namespace quild::platform
