// The shell: start-up order, frame tick, window procedure, MIDI drain.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace quild {

struct Engine;

// Runs one frame: splash on the first call, then clock, MIDI drain, variable
// recorder, due events, mixer, end test; finally presents into `surface`.
void frame_tick(Engine& engine, uint8_t* surface, int32_t display_mode);
// Copies / converts the 640 x 480 frame buffer into a surface of the given mode.
void present_frame(const uint32_t* frame, uint8_t* surface, int32_t display_mode,
                   int32_t surface_pitch);
void drain_midi_queue(Engine& engine);

}  // namespace quild
