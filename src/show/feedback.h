// Feedback to a control surface (--osc-out): what the show does, as OSC.
//
//   /quild/time        f   show seconds, at most every 100 ms of show time
//   /quild/fader       i   the fader, 0-255, when it changes
//   /quild/transition  s   the transition's name, when it changes
//   /quild/deck        ss  deck (down, up) and its effect ("" when empty), when it changes
//   /quild/event       ss  every event as it is applied, the score's included
//
// The events a frame applies are noted as they are dispatched and sent, with
// the changes, once the frame is done; a seek's replay sends only its last
// frame's. Nothing here allocates or waits: packets are written into a
// buffer on the stack and handed to a non-blocking socket.
#pragma once

#include <cstdint>
#include <string_view>

#include "events/sequence.h"

namespace quild {

namespace platform {
class OscSender;
}

struct Engine;

inline constexpr int32_t kFeedbackEventsPerFrame = 64;
inline constexpr int32_t kFeedbackTimeStep = 100;  // ms of show time between /quild/time

struct AppliedEvent {
    char name[sizeof SequenceEntry::name] = {};
    char argument[sizeof SequenceEntry::argument] = {};
};

struct FeedbackState {
    platform::OscSender* out = nullptr;  // not owned; null: no feedback
    int32_t time_sent = -1;              // show time of the last /quild/time; -1: none yet
    int32_t fader = -1;                  // as last sent; -1: not sent yet
    int32_t deck_effect[2] = {-2, -2};   // effect rows as last sent; -2: not sent yet
    char transition[32] = {};
    bool transition_sent = false;
    AppliedEvent applied[kFeedbackEventsPerFrame];
    int32_t applied_count = 0;
    uint32_t applied_lost = 0;  // events past a frame's 64, never sent
};

// Dispatch: notes the event for this frame's feedback (when there is any).
void note_applied_event(FeedbackState& feedback, std::string_view name, std::string_view argument);
// Frame start: forget what an unsent frame (a seek's replay) applied.
void clear_applied_events(FeedbackState& feedback);
// After the frame: sends its events and what changed.
void send_feedback(Engine& engine);

}  // namespace quild
