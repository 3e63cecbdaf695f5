/*
 * Turns the window's keys, mouse and focus changes into score events and pushes them into the live
 * queue, passing each one through `is_live_event` first. `key_down` routes each key binding to
 * learning, letters, the fader, effects, transitions, mixer actions or the overlay. Letters
 * remember their press text so the release can repeat it. Mouse moves are folded into one position
 * per frame. `drain_live_queue` runs once per frame: it queues that position, pops the queued
 * events into `apply`, and clears the pending fader step. Events and controllers from outside
 * sources go through the `offer_` functions, which count what they reject in `osc_ignored`.
 */
#include "live/live_input.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/frame.h"
#include "events/event_table.h"
#include "events/outside_text.h"
#include "mixer/transitions.h"

namespace quild {

namespace {

// The controller number the fader keys and wheel send, the same one learning writes into
// `kFaderValue`.
constexpr uint8_t kFaderController = 101;

// The window's events are held to the rule of text from outside as well: an
// effect name that is no score text is not played from a key.
void push(LiveState& live, EventId id, const char* argument) {
    // An event that fails the check is dropped here without being counted as ignored.
    if (is_live_event(event_name(id), argument))
        live_queue_push(live.queue, event_name(id), argument);
}

// Controller 101 as the fader shows it now: cross_fade is twice its value,
// 255 at the top.
int32_t fader_position(const LiveShowView& show) {
    // For example, a cross_fade of 100 gives 50, 300 gives 127 and -4 gives 0.
    return show.cross_fade >= 255 ? 127 : std::clamp(show.cross_fade / 2, 0, 127);
}

void step_fader(LiveState& live, const LiveShowView& show, int32_t step) {
    // Steps taken before the next frame build on the last queued value, because the show's
    // cross_fade has not moved yet. Starting from a cross_fade of 80, two +1 steps queue 41 and
    // then 42, not 41 twice.
    const int32_t from = live.fader_moved ? live.fader : fader_position(show);
    const int32_t to = std::clamp(from + step, 0, 127);
    // At either end of 0..127, a step that changes nothing queues nothing.
    if (to == from) return;
    char argument[16];
    std::snprintf(argument, sizeof argument, "%d,%d", kFaderController, to);
    push(live, EventId::Midi, argument);
    live.fader = to;
    live.fader_moved = true;
}

void letter_down(LiveState& live, char letter, uint32_t modifiers) {
    // `letter` must be in 'A'..'Z'; it indexes the 26 held letters.
    HeldLetter& held = live.letters[letter - 'A'];
    if (held.down) return;  // auto-repeat that came without its flag
    // "deck,[lctrl ][rctrl ]X": every part fits the argument's 31 characters.
    char* out = held.argument;
    const size_t size = sizeof held.argument;
    int n = std::snprintf(out, size, "%s,", kDeckWords[live.target]);
    for (const auto& [mask, word] : {std::pair{platform::kModLeftCtrl, kLeftCtrlWord},
                                     std::pair{platform::kModRightCtrl, kRightCtrlWord}}) {
        // Each Ctrl word is followed by a space, and the left Ctrl word comes before the right one
        // when both are held.
        if (modifiers & mask)
            n += std::snprintf(out + n, size - size_t(n), "%.*s ", int(word.size()), word.data());
    }
    std::snprintf(out + n, size - size_t(n), "%c", letter);
    held.down = true;
    push(live, EventId::KeyDown, held.argument);
}

// The release goes where the press went, with the same key text, whatever
// the target deck or the Ctrl keys are now.
void letter_up(LiveState& live, char letter) {
    HeldLetter& held = live.letters[letter - 'A'];
    // A release with no recorded press sends nothing, such as a key pressed while learning or
    // before the window had focus.
    if (!held.down) return;
    held.down = false;
    push(live, EventId::KeyUp, held.argument);
}

void put_effect(LiveState& live, const LiveShowView& show, int32_t n) {
    if (n < 0 || n >= show.effect_count || show.effects[n] == nullptr) return;
    char argument[32];
    for (int32_t deck = 0; deck < kEffectDeckWords; ++deck) {
        // Target 2 sends the effect to every effect deck in turn; any other target sends it to
        // that deck only.
        if (live.target != deck && live.target != 2) continue;
        std::snprintf(argument, sizeof argument, "%s,%s", kDeckWords[deck], show.effects[n]);
        push(live, EventId::Effect, argument);
    }
}

void key_down(LiveState& live, const LiveShowView& show, const platform::Message& msg) {
    const KeyBinding key = bind_key(msg.param, msg.modifiers);
    // Held keys repeat only where repeating means something: the fader.
    if (msg.repeat && key.action != LiveAction::Fader) return;
    if (key.action == LiveAction::Learn) {
        // Without a map file there is nowhere to write the rule, so F12 does nothing.
        if (live.map_file.empty()) return;
        toggle_learning(live.learn);
        // The overlay is shown so the learning prompt can be seen.
        if (live.overlay_allowed) live.overlay_visible = true;
        return;
    }
    // While learning, a key names the action and plays nothing.
    if (live.learn.step == LearnStep::Action) {
        learn_action(live.learn, show, key, live.target);
        return;
    }
    // While waiting for a control, every key except F12 is swallowed.
    if (live.learn.step == LearnStep::Control) return;
    switch (key.action) {
        case LiveAction::Letter:
            letter_down(live, char(key.value), msg.modifiers);
            break;
        case LiveAction::CycleTarget:
            // The target wraps back to 0 after the last deck word.
            live.target = (live.target + 1) % kDeckWordCount;
            break;
        case LiveAction::Fader:
            step_fader(live, show, key.value);
            break;
        case LiveAction::Effect:
            put_effect(live, show, key.value);
            break;
        case LiveAction::Transition:
            if (key.value >= 0 && key.value < kTransitionCount) {
                push(live, EventId::Fader, kTransitions[key.value].name);
            }
            break;
        case LiveAction::Mixer:
            if (key.value >= 0 && key.value < kMixerActionCount) {
                push(live, EventId::Mixer, kMixerActionTable[key.value].name);
            }
            break;
        case LiveAction::Overlay:
            if (live.overlay_allowed) live.overlay_visible = !live.overlay_visible;
            break;
        case LiveAction::None:
        case LiveAction::Learn:
            break;
    }
}

void queue_mouse_position(LiveState& live) {
    if (!live.mouse_moved) return;
    char argument[32];
    std::snprintf(argument, sizeof argument, "%d,%d", live.mouse_x, live.mouse_y);
    push(live, EventId::MousePosition, argument);
    live.mouse_moved = false;
}

void mouse_buttons(LiveState& live, uint32_t held) {
    const uint32_t buttons = held & (platform::kButtonLeft | platform::kButtonRight);
    if (buttons == live.buttons) return;
    live.buttons = buttons;
    // A move made before the click lands before it.
    queue_mouse_position(live);
    char argument[8];
    std::snprintf(argument, sizeof argument, "%d,%d", (buttons & platform::kButtonLeft) ? 1 : 0,
                  (buttons & platform::kButtonRight) ? 1 : 0);
    push(live, EventId::MouseButtons, argument);
}

}  // namespace

// Without --live, every window message is ignored.
void live_input_message(LiveState& live, const LiveShowView& show, const platform::Message& msg) {
    if (!live.keys) return;
    using platform::MessageKind;
    switch (msg.kind) {
        case MessageKind::KeyDown:
            key_down(live, show, msg);
            break;
        case MessageKind::KeyUp: {
            // The release is bound without modifiers, so a letter let go after Ctrl still finds
            // its own press.
            const KeyBinding key = bind_key(msg.param, 0);
            if (key.action == LiveAction::Letter) letter_up(live, char(key.value));
            break;
        }
        case MessageKind::NcActivate:
            // Focus lost: keys released elsewhere would never come back up.
            if (msg.param == 0) {
                for (int32_t i = 0; i < kLetterCount; ++i) letter_up(live, char('A' + i));
            }
            break;
        case MessageKind::MouseMove:
            // Positions outside the picture are ignored. Once a change is seen, `mouse_moved`
            // stays set until it is queued, so a pointer that comes back to its start is still
            // sent.
            if (msg.x >= 0 && msg.x < kFrameWidth && msg.y >= 0 && msg.y < kFrameHeight) {
                live.mouse_moved =
                    live.mouse_moved || msg.x != live.mouse_x || msg.y != live.mouse_y;
                live.mouse_x = msg.x;
                live.mouse_y = msg.y;
            }
            break;
        case MessageKind::MouseButtons:
            mouse_buttons(live, msg.param);
            break;
        case MessageKind::MouseWheel:
            // The sign of the wheel's y sets the direction of the fader step.
            step_fader(live, show, msg.y * kFaderWheelStep);
            break;
        default:
            break;
    }
}

void drain_live_queue(LiveState& live, void* user,
                      void (*apply)(void* user, const LiveEvent& event)) {
    // The waiting position is queued behind whatever events are already in the queue.
    queue_mouse_position(live);
    LiveEvent event;
    // A source faster than the frames cannot hold the frame: one queue's worth.
    for (int32_t n = 0; n < kLiveQueueSlots && live_queue_pop(live.queue, event); ++n) {
        apply(user, event);
    }
    // After the drain, the next fader step reads the show's position again.
    live.fader_moved = false;
}

bool offer_live_event(LiveState& live, std::string_view name, std::string_view argument) {
    // A full queue also returns false, but that loss is counted in `queue.dropped`, not in
    // `osc_ignored`.
    if (is_live_event(name, argument)) return live_queue_push(live.queue, name, argument);
    count_ignored(live);
    return false;
}

bool offer_live_controller(LiveState& live, MidiQueue& midi, int32_t controller, int32_t value) {
    // Out-of-range numbers count as ignored; a full MIDI queue returns false without counting.
    if (controller < 0 || controller > 127 || value < 0 || value > 127) {
        count_ignored(live);
        return false;
    }
    return midi_queue_push(midi, uint8_t(controller), uint8_t(value));
}

void count_ignored(LiveState& live) {
    // Relaxed ordering is enough because this is only a tally that the overlay reads.
    live.osc_ignored.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace quild
