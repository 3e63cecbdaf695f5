#include "show/live_sources.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "events/control_match.h"
#include "events/midi_bytes.h"
#include "events/midi_queue.h"
#include "events/outside_text.h"
#include "events/sequence.h"
#include "live/live_input.h"
#include "show/dispatch.h"
#include "show/engine.h"
#include "show/feature.h"

namespace quild {

namespace {

// Records the event at the frame's show time, then applies it: a replay of
// the written score meets it at the same time.
void record_and_apply(void* user, const LiveEvent& event) {
    Engine& engine = *static_cast<Engine*>(user);
    SequenceEntry entry;
    entry.time = engine.clock.show_time;
    entry.fired = 1;
    std::memcpy(entry.name, event.name, sizeof entry.name);
    std::memcpy(entry.argument, event.argument, sizeof entry.argument);
    record_event(engine.sequence, entry.time, entry.name, entry.argument);
    dispatch_event(engine, entry);
}

void queue_mapped_event(void* user, const char* name, const char* argument) {
    offer_live_event(*static_cast<LiveState*>(user), name, argument);
}

// A message from the network takes the hardware ports' way in.
void queue_raw_message(void* user, const MidiMessage& message) {
    const uint8_t bytes[3] = {message.status, message.data1, message.data2};
    midi_input_callback(user, 0, bytes, midi_message_length(message.status));
}

}  // namespace

LiveShowView live_show_view(const Engine& engine) {
    LiveShowView view;
    for (const EffectRow& row : engine.mixer.effects) {
        if (view.effect_count == kEffectKeys) break;
        // A row that stands for many names ("frei0r.", "clip.") takes none of the keys.
        const std::string_view name = row.name;
        if (row.enabled && !name.empty() && name.back() != '.')
            view.effects[view.effect_count++] = row.name;
    }
    view.cross_fade = engine.mixer.state.cross_fade;
    return view;
}

void live_window_message(Engine& engine, const platform::Message& msg) {
    if (!engine.live.keys) return;
    live_input_message(engine.live, live_show_view(engine), msg);
}

void apply_live_event(Engine& engine, std::string_view name, std::string_view argument) {
    if (!is_live_event(name, argument)) {
        count_ignored(engine.live);
        return;
    }
    LiveEvent event;
    std::memcpy(event.name, name.data(), name.size());
    std::memcpy(event.argument, argument.data(), argument.size());
    record_and_apply(&engine, event);
}

void drain_live_events(Engine& engine) {
    drain_live_queue(engine.live, &engine, record_and_apply);
}

void osc_event(void* user, const char* name, const char* argument) {
    offer_live_event(static_cast<Engine*>(user)->live, name, argument);
}

void osc_controller(void* user, int32_t controller, int32_t value) {
    Engine& engine = *static_cast<Engine*>(user);
    offer_live_controller(engine.live, engine.midi_queue, controller, value);
}

void osc_ignored(void* user) {
    count_ignored(static_cast<Engine*>(user)->live);
}

void osc_raw_midi(void* user, const uint8_t* bytes, size_t size, bool message) {
    Engine& engine = *static_cast<Engine*>(user);
    MidiQueue& queue = engine.midi_queue;
    // System messages (timecode) take their own way, the bytes whole: a
    // SysEx message or a quarter frame in a blob, a quarter frame in an OSC
    // MIDI argument (its padding byte is a stray data byte there).
    const bool system =
        queue.system_bytes != nullptr && queue.system_bytes(queue.system_user, bytes, size);
    // One OSC MIDI argument is a whole message: a two-byte kind's third byte
    // is padding, not running status.
    if (message && size > 0) size = std::min<size_t>(size, midi_message_length(bytes[0]));
    // Nothing queued or taken (no message, or none the queue takes): ignored.
    const int32_t written = queue.write_index.load(std::memory_order_relaxed);
    split_midi_bytes(bytes, size, &queue, queue_raw_message);
    if (queue.write_index.load(std::memory_order_relaxed) == written && !system)
        count_ignored(engine.live);
}

bool osc_feature(void* user, const char* path, const float* values, int32_t count) {
    const Engine& engine = *static_cast<const Engine*>(user);
    for (FeatureRun* feature : engine.features)
        if (feature->osc(path, {values, size_t(count)})) return true;
    return false;
}

bool osc_control(void* user, const char* path, const platform::OscControl& value) {
    Engine& engine = *static_cast<Engine*>(user);
    OscValue v;
    switch (value.type) {
        case 'f':
            v.kind = OscValueKind::Float;
            v.real = value.real;
            break;
        case 'i':
            v.kind = OscValueKind::Int;
            v.whole = value.whole;
            break;
        case 'T':
        case 'F':
            v.kind = OscValueKind::Bool;
            v.whole = value.whole;
            break;
        default:
            break;
    }
    return match_osc(engine.controls, path, v, &engine.live, queue_mapped_event);
}

}  // namespace quild
