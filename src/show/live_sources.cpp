#include "show/live_sources.h"

#include <cstring>
#include <string_view>

#include "events/sequence.h"
#include "live/live_input.h"
#include "show/dispatch.h"
#include "show/engine.h"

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

}  // namespace

LiveShowView live_show_view(const Engine& engine) {
    LiveShowView view;
    for (const EffectRow& row : engine.mixer.effects) {
        if (view.effect_count == kEffectKeys) break;
        // The frei0r row stands for many names and takes none of the keys.
        if (row.enabled && std::string_view(row.name) != kFrei0rPrefix)
            view.effects[view.effect_count++] = row.name;
    }
    view.cross_fade = engine.mixer.state.cross_fade;
    return view;
}

void live_window_message(Engine& engine, const platform::Message& msg) {
    if (!engine.live.keys) return;
    live_input_message(engine.live, live_show_view(engine), msg);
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

}  // namespace quild
