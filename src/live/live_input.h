// Live sources turned into score events.
//
// The window's keys and mouse (with --live) and OSC messages become events of
// the score's vocabulary. They wait in the live queue until the next frame,
// which records each one into the score at its show time and applies it
// through the interpreter, exactly as a MIDI controller's events are: a
// replay of the written score plays the same events at the same times.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace quild {

struct Engine;
struct LiveState;

// A key (other than Escape), mouse or focus message of the show's window.
void live_window_message(Engine& engine, const platform::Message& msg);

// Frame tick, after the MIDI drain: the waiting mouse position first, then
// every queued event (at most one queue's worth), recorded at show_time and
// dispatched.
void drain_live_events(Engine& engine);

// True for the events a live source may send: the names the interpreter acts
// on, an argument that fits a score entry (31 characters) and no control
// characters, which would break the written score's lines.
bool is_live_event(std::string_view name, std::string_view argument);

// OSC receiver callbacks; `user` is the Engine. They run on the receiver's
// thread and only queue: an event of the vocabulary goes to the live queue, a
// controller change (0..127 both) to the MIDI queue; anything else counts as
// ignored.
void osc_event(void* user, const char* name, const char* argument);
void osc_controller(void* user, int32_t controller, int32_t value);
void osc_ignored(void* user);

}  // namespace quild
