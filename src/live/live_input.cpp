#include "live/live_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "show/engine.h"
#include "events/interpreter.h"
#include "events/sequence.h"
#include "live/key_map.h"
#include "mixer/transitions.h"
#include "events/midi_queue.h"

namespace quild {

namespace {

constexpr const char* kDeckWords[3] = {"down", "up", "downup"};
constexpr uint8_t kFaderController = 101;

constexpr std::string_view kVocabulary[] = {
    "effect", "key_down", "key_up",         "mixer",         "value",
    "fader",  "midi",     "mouse_position", "mouse_buttons",
};

void push(LiveState& live, const char* name, const char* argument) {
    live_queue_push(live.queue, name, argument);
}

// The name of the effect a number key stands for: the n-th enabled row.
const char* effect_name(const Engine& engine, int32_t n) {
    for (const EffectRow& row : engine.mixer.effects) {
        if (!row.enabled) continue;
        if (n-- == 0) return row.name;
    }
    return nullptr;
}

// Controller 101 as the fader shows it now: cross_fade is twice its value,
// 255 at the top.
int32_t fader_position(const Engine& engine) {
    const int32_t cross_fade = engine.mixer.state.cross_fade;
    return cross_fade >= 255 ? 127 : std::clamp(cross_fade / 2, 0, 127);
}

void step_fader(Engine& engine, int32_t step) {
    LiveState& live = engine.live;
    const int32_t from = live.fader_moved ? live.fader : fader_position(engine);
    const int32_t to = std::clamp(from + step, 0, 127);
    if (to == from) return;
    char argument[16];
    std::snprintf(argument, sizeof argument, "%d,%d", kFaderController, to);
    push(live, "midi", argument);
    live.fader = to;
    live.fader_moved = true;
}

void letter_down(LiveState& live, char letter, uint32_t modifiers) {
    HeldLetter& held = live.letters[letter - 'A'];
    if (held.down) return;  // auto-repeat that came without its flag
    const char* ctrl = "";
    const bool left = modifiers & platform::kModLeftCtrl;
    const bool right = modifiers & platform::kModRightCtrl;
    if (left && right) {
        ctrl = "lctrl rctrl ";
    } else if (left) {
        ctrl = "lctrl ";
    } else if (right) {
        ctrl = "rctrl ";
    }
    std::snprintf(held.argument, sizeof held.argument, "%s,%s%c", kDeckWords[live.target], ctrl,
                  letter);
    held.down = true;
    push(live, "key_down", held.argument);
}

// The release goes where the press went, with the same key text, whatever
// the target deck or the Ctrl keys are now.
void letter_up(LiveState& live, char letter) {
    HeldLetter& held = live.letters[letter - 'A'];
    if (!held.down) return;
    held.down = false;
    push(live, "key_up", held.argument);
}

void put_effect(Engine& engine, int32_t n) {
    const char* name = effect_name(engine, n);
    if (name == nullptr) return;
    LiveState& live = engine.live;
    char argument[32];
    for (int32_t deck = 0; deck < 2; ++deck) {
        if (live.target != deck && live.target != 2) continue;
        std::snprintf(argument, sizeof argument, "%s,%s", kDeckWords[deck], name);
        push(live, "effect", argument);
    }
}

void key_down(Engine& engine, const platform::Message& msg) {
    LiveState& live = engine.live;
    const KeyBinding key = bind_key(msg.param, msg.modifiers);
    // Held keys repeat only where repeating means something: the fader.
    if (msg.repeat && key.action != LiveAction::Fader) return;
    switch (key.action) {
        case LiveAction::Letter:
            letter_down(live, char(key.value), msg.modifiers);
            break;
        case LiveAction::CycleTarget:
            live.target = (live.target + 1) % 3;
            break;
        case LiveAction::Fader:
            step_fader(engine, key.value);
            break;
        case LiveAction::Effect:
            put_effect(engine, key.value);
            break;
        case LiveAction::Transition:
            if (key.value >= 0 && key.value < kTransitionCount) {
                push(live, "fader", kTransitions[key.value].name);
            }
            break;
        case LiveAction::Mixer:
            push(live, "mixer", kMixerActions[key.value]);
            break;
        case LiveAction::Overlay:
            if (live.overlay_allowed) live.overlay_visible = !live.overlay_visible;
            break;
        case LiveAction::None:
            break;
    }
}

void queue_mouse_position(LiveState& live) {
    if (!live.mouse_moved) return;
    char argument[32];
    std::snprintf(argument, sizeof argument, "%d,%d", live.mouse_x, live.mouse_y);
    push(live, "mouse_position", argument);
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
    push(live, "mouse_buttons", argument);
}

}  // namespace

void live_window_message(Engine& engine, const platform::Message& msg) {
    LiveState& live = engine.live;
    if (!live.keys) return;
    using platform::MessageKind;
    switch (msg.kind) {
        case MessageKind::KeyDown:
            key_down(engine, msg);
            break;
        case MessageKind::KeyUp: {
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
            step_fader(engine, msg.y * kFaderWheelStep);
            break;
        default:
            break;
    }
}

void drain_live_events(Engine& engine) {
    LiveState& live = engine.live;
    queue_mouse_position(live);
    LiveEvent event;
    SequenceEntry entry;
    entry.time = engine.clock.show_time;
    entry.fired = 1;
    // A source faster than the frames cannot hold the frame: one queue's worth.
    for (int32_t n = 0; n < kLiveQueueSlots && live_queue_pop(live.queue, event); ++n) {
        std::memcpy(entry.name, event.name, sizeof entry.name);
        std::memcpy(entry.argument, event.argument, sizeof entry.argument);
        record_event(engine.sequence, entry.time, entry.name, entry.argument);
        dispatch_event(engine, entry);
    }
    live.fader_moved = false;
}

bool is_live_event(std::string_view name, std::string_view argument) {
    if (argument.size() >= sizeof(LiveEvent::argument)) return false;
    for (char c : argument) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return std::find(std::begin(kVocabulary), std::end(kVocabulary), name) != std::end(kVocabulary);
}

void osc_event(void* user, const char* name, const char* argument) {
    LiveState& live = static_cast<Engine*>(user)->live;
    if (is_live_event(name, argument)) {
        live_queue_push(live.queue, name, argument);
    } else {
        live.osc_ignored.fetch_add(1, std::memory_order_relaxed);
    }
}

void osc_controller(void* user, int32_t controller, int32_t value) {
    Engine& engine = *static_cast<Engine*>(user);
    if (controller < 0 || controller > 127 || value < 0 || value > 127) {
        engine.live.osc_ignored.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    midi_queue_push(engine.midi_queue, uint8_t(controller), uint8_t(value));
}

void osc_ignored(void* user) {
    static_cast<Engine*>(user)->live.osc_ignored.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace quild
