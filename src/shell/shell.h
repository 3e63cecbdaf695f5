// The shell: display set-up and presentation, frame tick, window procedure,
// MIDI drain. All of it runs on the engine thread.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace quild {

struct Engine;
struct ClockState;

inline constexpr const char* kCaption = "ORVANE QUILD";

// ---- display (display_setup.cpp)
// Brings up the window and a 640 x 480 display (the preferred depth first,
// then 32, 24, 16), the back buffer and the frame timer. Sets display_mode and
// surface_pitch. Returns 0 on success; on failure the message box has been
// shown and the window destroyed, and the result is non-zero.
int32_t setup_display(Engine& engine, platform::Platform& platform, int32_t preferred_depth = 32);
// Releases the display, shows `message` captioned "ORVANE QUILD", destroys the
// window; returns `code`.
int32_t display_failure(platform::Platform& platform, int32_t code, const char* message);
void release_display(platform::Platform& platform);
// Locks the back buffer, runs the frame into it and unlocks it; a failed lock
// skips the frame.
void run_frame(Engine& engine, platform::Platform& platform);
// Flips; a lost surface is restored once and not flipped again this time; a
// display still drawing is flipped again.
void flip_display(platform::Platform& platform);

// ---- window procedure (window_proc.cpp): handles one message, returns its result.
int32_t window_proc(Engine& engine, platform::Platform& platform, const platform::Message& msg);

// ---- frame (frame_tick.cpp, present.cpp)
// Runs one frame: splash on the first call, then clock, MIDI drain, variable
// recorder, due events, mixer, end test; finally presents into `surface`.
void frame_tick(Engine& engine, uint8_t* surface, int32_t display_mode);
// One timeline frame with the millisecond clock reading `now`, without
// presenting it: clock, MIDI drain, the features' in-frame hooks, variable
// recorder, due events, mixer, end test. A seek runs these on a clock of its
// own (`presented` false: the frame is replayed, not shown).
void timeline_frame(Engine& engine, uint32_t now, bool presented);
// The show time a timeline frame with the clock reading `now` would have.
int32_t show_time_at(const ClockState& clock, uint32_t now);
// 20 ms boundaries crossed between two show times (0 before the first frame,
// when `last_show_time` is -1).
int32_t tick_count(int32_t last_show_time, int32_t show_time);
// Copies / converts the 640 x 480 frame buffer into a surface of the given mode.
void present_frame(const uint32_t* frame, uint8_t* surface, int32_t display_mode,
                   int32_t surface_pitch);

// ---- MIDI (midi_queue.cpp): records and applies every queued controller event.
void drain_midi_queue(Engine& engine);

}  // namespace quild
