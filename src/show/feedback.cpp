/*
 * Sends the show's state to a control surface as OSC, and only what changed since the last send.
 * During dispatch, note_applied_event copies each applied event into a fixed array in
 * FeedbackState. After the frame, send_feedback sends those events and empties the array. It then
 * sends the fader, the transition, both decks' effects and the show time, comparing each with the
 * value last sent, which FeedbackState also holds. clear_applied_events drops a frame's notes
 * without sending them. With no sender set, noting and sending both do nothing.
 */
#include "show/feedback.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "events/event_table.h"
#include "platform/osc_packet.h"
#include "platform/osc_sender.h"
#include "show/engine.h"

namespace quild {

namespace {

// Stops at the first NUL or at `capacity`, whichever comes first, so a full buffer with no
// terminator is still read only within its bounds.
std::string_view bounded(const char* text, size_t capacity) {
    return std::string_view(text, strnlen(text, capacity));
}

void copy_text(char* out, size_t capacity, std::string_view text) {
    // Keeps one byte for the terminator, so `capacity` must be at least 1; longer text is cut
    // short, not refused.
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

void send_two_strings(platform::OscSender& out, std::string_view address, std::string_view a,
                      std::string_view b) {
    platform::OscPacket packet;
    platform::osc_begin(packet, address, "ss");
    platform::osc_add_string(packet, a);
    platform::osc_add_string(packet, b);
    out.send(packet);
}

// Throttles by show time. With 1000 last sent, 1050 is skipped (50 < 100), while 1100 is sent, and
// so is 900 because it goes back. The first call always sends, since time_sent starts at -1.
void send_time(FeedbackState& feedback, platform::OscSender& out, int32_t show_time) {
    // A jump back (a seek, a loop) sends at once.
    if (feedback.time_sent >= 0 && show_time >= feedback.time_sent &&
        show_time - feedback.time_sent < kFeedbackTimeStep)
        return;
    feedback.time_sent = show_time;
    platform::OscPacket packet;
    platform::osc_begin(packet, "/quild/time", "f");
    // Milliseconds to seconds: 1500 becomes 1.5.
    platform::osc_add_float(packet, float(show_time) / 1000.0f);
    out.send(packet);
}

void send_fader(FeedbackState& feedback, platform::OscSender& out, int32_t cross_fade) {
    if (cross_fade == feedback.fader) return;
    feedback.fader = cross_fade;
    platform::OscPacket packet;
    platform::osc_begin(packet, "/quild/fader", "i");
    platform::osc_add_int(packet, cross_fade);
    out.send(packet);
}

void send_transition(FeedbackState& feedback, platform::OscSender& out, const char* name) {
    // The flag makes the first call send whatever the name is, because the stored buffer starts
    // zeroed.
    if (feedback.transition_sent &&
        std::strncmp(name, feedback.transition, sizeof feedback.transition) == 0)
        return;
    // At most 31 characters are kept and the rest is zero-filled, so the stored name is always
    // terminated and the next strncmp compares a clean buffer.
    const size_t n = strnlen(name, sizeof feedback.transition - 1);
    std::memcpy(feedback.transition, name, n);
    std::memset(feedback.transition + n, 0, sizeof feedback.transition - n);
    feedback.transition_sent = true;
    platform::OscPacket packet;
    platform::osc_begin(packet, "/quild/transition", "s");
    platform::osc_add_string(packet, bounded(feedback.transition, sizeof feedback.transition));
    out.send(packet);
}

void send_decks(FeedbackState& feedback, platform::OscSender& out, const MixerContext& mixer) {
    // deck_effect starts at -2, so the first call sends both decks. An effect row outside the
    // table, such as -1, goes out with an empty name.
    for (int32_t deck = 0; deck < 2; ++deck) {
        const int32_t effect = mixer.decks[size_t(deck)].effect;
        if (effect == feedback.deck_effect[deck]) continue;
        feedback.deck_effect[deck] = effect;
        const bool known = effect >= 0 && size_t(effect) < mixer.effects.size();
        send_two_strings(out, "/quild/deck", kDeckWords[deck],
                         known ? std::string_view(mixer.effects[size_t(effect)].name) : "");
    }
}

}  // namespace

void note_applied_event(FeedbackState& feedback, std::string_view name, std::string_view argument) {
    if (feedback.out == nullptr) return;
    // Once 64 events are noted in a frame, the rest are only counted in applied_lost.
    if (feedback.applied_count == kFeedbackEventsPerFrame) {
        ++feedback.applied_lost;
        return;
    }
    AppliedEvent& event = feedback.applied[feedback.applied_count++];
    copy_text(event.name, sizeof event.name, name);
    copy_text(event.argument, sizeof event.argument, argument);
}

void clear_applied_events(FeedbackState& feedback) {
    feedback.applied_count = 0;
}

void send_feedback(Engine& engine) {
    FeedbackState& feedback = engine.feedback;
    if (feedback.out == nullptr) return;
    platform::OscSender& out = *feedback.out;
    // Events go out in the order they were noted, before the changes. The count is reset
    // afterwards so that they are not sent again.
    for (int32_t i = 0; i < feedback.applied_count; ++i)
        send_two_strings(out, "/quild/event", feedback.applied[i].name,
                         feedback.applied[i].argument);
    feedback.applied_count = 0;
    send_fader(feedback, out, engine.mixer.state.cross_fade);
    send_transition(feedback, out, engine.mixer.state.transition_name);
    send_decks(feedback, out, engine.mixer);
    // Time goes last; its throttle is independent of the other messages.
    send_time(feedback, out, engine.clock.show_time);
}

}  // namespace quild
