// Live sources turned into score events.
//
// The window's keys and mouse (with --live) and OSC messages become events of
// the score's vocabulary. They wait in the live queue until the next frame,
// which records each one into the score at its show time and applies it
// through the interpreter, exactly as a MIDI controller's events are: a
// replay of the written score plays the same events at the same times. The
// show joins these to the engine (show/live_sources.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "events/midi_queue.h"
#include "live/live_state.h"
#include "live/live_view.h"
#include "platform/platform.h"

namespace quild {

// A key (other than Escape), mouse or focus message of the show's window.
void live_input_message(LiveState& live, const LiveShowView& show, const platform::Message& msg);

// Frame tick, after the MIDI drain: queues the waiting mouse position, then
// hands every queued event (at most one queue's worth) to `apply`.
void drain_live_queue(LiveState& live, void* user,
                      void (*apply)(void* user, const LiveEvent& event));

// An event from a source outside the window (OSC, a controller map): queued
// when it is a live event of the vocabulary in printable text
// (events/outside_text.h), otherwise counted as ignored. Any thread.
bool offer_live_event(LiveState& live, std::string_view name, std::string_view argument);
// A controller change from such a source: 0..127 both goes to the MIDI
// queue, anything else counts as ignored. Any thread.
bool offer_live_controller(LiveState& live, MidiQueue& midi, int32_t controller, int32_t value);
// A message from such a source that was no event at all. Any thread.
void count_ignored(LiveState& live);

}  // namespace quild
