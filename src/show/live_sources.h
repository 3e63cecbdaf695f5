// The live sources (live/live_input.h) joined to the running show: the
// window's messages and OSC reach the live state, and each frame records and
// applies what they queued.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "live/live_view.h"
#include "platform/osc_control.h"
#include "platform/platform.h"

namespace quild {

struct Engine;

// What the live sources read of the show now.
LiveShowView live_show_view(const Engine& engine);

// A key (other than Escape), mouse or focus message of the show's window.
void live_window_message(Engine& engine, const platform::Message& msg);

// A live event made on the engine thread (a mapped MIDI message): recorded at
// show_time and dispatched at once, when it passes the rule for text from
// outside (events/outside_text.h); otherwise counted as ignored.
void apply_live_event(Engine& engine, std::string_view name, std::string_view argument);

// Frame tick, after the MIDI drain: the waiting mouse position first, then
// every queued event (at most one queue's worth), recorded at show_time and
// dispatched.
void drain_live_events(Engine& engine);

// OSC receiver callbacks; `user` is the Engine. They run on the receiver's
// thread and only queue: a live event of the vocabulary in printable text
// goes to the live queue, a controller change (0..127 both) to the MIDI
// queue; anything else counts as ignored.
void osc_event(void* user, const char* name, const char* argument);
void osc_controller(void* user, int32_t controller, int32_t value);
void osc_ignored(void* user);
// /quild/midi/raw: one message or raw bytes, split and queued exactly as a
// MIDI port's messages are (so the controller map reads them too), and
// handed whole to the MIDI queue's system hook (timecode) when there is one;
// nothing usable counts as ignored.
void osc_raw_midi(void* user, const uint8_t* bytes, size_t size, bool message);
// Another address: true when a rule of the controller map claims it.
bool osc_control(void* user, const char* path, const platform::OscControl& value);
// Another address under /quild/ with numbers: true when a feature of the
// run takes it (show/feature.h).
bool osc_feature(void* user, const char* path, const float* values, int32_t count);

}  // namespace quild
