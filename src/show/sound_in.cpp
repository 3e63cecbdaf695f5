/*
 * Connects the map's sound rules to the show. prepare_sound_rules gives each rule a state,
 * hear_reading feeds each reading to the rules and the meter, and apply_sound_events turns what
 * the rules emit into show events, either recorded through the live path or dispatched without
 * recording. visit_sound_hearing puts the rule states and next block into snapshots.
 */
#include "show/sound_in.h"

#include <cstring>
#include <string_view>

#include "core/state_archive.h"
#include "events/outside_text.h"
#include "show/dispatch.h"
#include "show/engine.h"
#include "show/live_sources.h"

namespace quild {

namespace {

// A sound rule's event, applied at the frame's show time.
void apply_heard(Engine& engine, const char* name, const char* argument, bool record) {
    // A recorded event goes to apply_live_event whole, and only the unrecorded path filters and
    // builds its own entry.
    if (record) {
        apply_live_event(engine, name, argument);
        return;
    }
    const std::string_view n(name);
    const std::string_view a(argument);
    // Only events that is_live_event accepts apply here. The entry is stamped with the current
    // show time, marked fired, and handed straight to dispatch_event.
    if (!is_live_event(n, a)) return;
    SequenceEntry entry;
    entry.time = engine.clock.show_time;
    entry.fired = 1;
    std::memcpy(entry.name, n.data(), n.size());
    std::memcpy(entry.argument, a.data(), a.size());
    dispatch_event(engine, entry);
}

// The engine arrives as the callback's user pointer, which apply_sound_events sets to &engine.
void apply_recorded(void* user, const char* name, const char* argument) {
    apply_heard(*static_cast<Engine*>(user), name, argument, true);
}

void apply_unrecorded(void* user, const char* name, const char* argument) {
    apply_heard(*static_cast<Engine*>(user), name, argument, false);
}

}  // namespace

void prepare_sound_rules(Engine& engine) {
    engine.sound.rules.assign(engine.controls.rules.size(), SoundRuleState{});
    engine.sound.next_block = -1;
    engine.sound.meter.on = true;
}

void hear_reading(Engine& engine, const SoundReading& reading, double block_seconds) {
    hear_sound(engine.controls, engine.sound.rules, reading, block_seconds);
    SoundMeter& meter = engine.sound.meter;
    meter.latest = reading;
    // Onset and beat are stamped with the show time at which the reading is heard.
    if (reading.onset) meter.onset_ms = engine.clock.show_time;
    if (reading.beat) meter.beat_ms = engine.clock.show_time;
}

void apply_sound_events(Engine& engine, bool record) {
    emit_sound_events(engine.controls, engine.sound.rules, &engine,
                      record ? apply_recorded : apply_unrecorded);
}

void visit_sound_hearing(SoundHearing& hearing, StateArchive& archive) {
    // The number of rules is fixed by the map: a snapshot of another map
    // does not fit.
    uint64_t count = hearing.rules.size();
    archive.value(count);
    // On restore, the count read from the data must equal this map's rule count; otherwise the
    // archive fails and nothing more is read. On save the count always matches.
    if (count != hearing.rules.size()) {
        archive.fail();
        return;
    }
    for (SoundRuleState& rule : hearing.rules) {
        archive.value(rule.value);
        archive.value(rule.written);
        archive.value(rule.above);
        archive.value(rule.fired);
        archive.value(rule.primed);
    }
    archive.value(hearing.next_block);
}

}  // namespace quild
