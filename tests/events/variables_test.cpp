/*
 * Checks the variable table, whose row numbers reach mixer fields of the engine through
 * variable_ref, and record_variables, which appends "value" entries to the engine's sequence when
 * variables change. recorded prints the sequence as text, and expected_after builds the same text
 * through record_event, so equal times are placed as the score places them.
 */
#include "events/variables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mixer/mixer.h"
#include "show/dispatch.h"
#include "show/engine.h"
#include "show/show_variables.h"

namespace quild {
namespace {

// One line per entry, with " (unfired)" marking entries not yet fired, so placement and the fired
// flag both show.
std::string recorded(const Engine& engine) {
    std::string out;
    for (const SequenceEntry* e = &engine.sequence.first; e != engine.sequence.end; e = e->next)
        out += std::to_string(e->time) + " " + e->name + " " + e->argument +
               (e->fired ? "" : " (unfired)") + "\n";
    return out;
}

SequenceEntry event(const char* name, const char* argument) {
    SequenceEntry e;
    // snprintf cuts overlong text to the buffer and always terminates it.
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.argument, sizeof e.argument, "%s", argument);
    return e;
}

TEST(Variables, TableOrderAndLookup) {
    const char* names[] = {"cross_fade", "fader_invert", "fader_outline", "seq_play",
                           "fader_map_num"};
    Engine engine;
    // Each row's name gives back its number, and writing 10 + row through each reference shows
    // which field the row reaches, the last one outside mixer.state.
    for (int row = 0; row < kVariableCount; ++row) {
        EXPECT_EQ(find_variable(names[row]), row);
        EXPECT_STREQ(variable_name(row), names[row]);
        variable_ref(engine, row) = 10 + row;
    }
    // Lookup is exact and case-sensitive; an empty name matches no row.
    EXPECT_EQ(find_variable("Cross_fade"), -1);
    EXPECT_EQ(find_variable(""), -1);
    EXPECT_EQ(engine.mixer.state.cross_fade, 10);
    EXPECT_EQ(engine.mixer.state.fader_invert, 11);
    EXPECT_EQ(engine.mixer.state.fader_outline, 12);
    EXPECT_EQ(engine.mixer.state.seq_play, 13);
    EXPECT_EQ(engine.mixer.fader_map_num, 14);
}

// The recorder must hand its events to the score in table order; the score
// decides where equal times go, so the expectation is built through the same
// record_event calls.
std::string expected_after(const std::vector<std::pair<int32_t, const char*>>& events) {
    Engine reference;
    for (const auto& [time, argument] : events)
        record_event(reference.sequence, time, "value", argument);
    return recorded(reference);
}

TEST(Variables, RecorderWritesFirstFrameThenOnlyChangesMadeOutsideValueEvents) {
    auto engine = std::make_unique<Engine>();
    reset_mixer_state(engine->mixer);
    engine->clock.show_time = 40;
    // The first call writes all five variables, each 0 after reset_mixer_state, stamped 40 from
    // the clock's show time.
    record_variables(*engine);
    const std::vector<std::pair<int32_t, const char*>> first_frame = {{40, "cross_fade,0"},
                                                                      {40, "fader_invert,0"},
                                                                      {40, "fader_outline,0"},
                                                                      {40, "seq_play,0"},
                                                                      {40, "fader_map_num,0"}};
    EXPECT_EQ(recorded(*engine), expected_after(first_frame));

    // A "value" event is not recorded again; a MIDI change and direct changes are.
    engine->clock.show_time = 60;
    dispatch_event(*engine, event("value", "seq_play,1"));
    dispatch_event(*engine, event("value", "cross_fade,200"));
    dispatch_event(*engine, event("midi", "105,9"));  // fader back to 2 x slot 0 = 0
    // Written as -2147483647 - 1 because 2147483648 does not fit in int; the recorder must print
    // the minimum in full.
    engine->mixer.fader_map_num = -2147483647 - 1;
    record_variables(*engine);
    record_variables(*engine);  // nothing changed since
    auto all = first_frame;
    // seq_play,1 came from a value event and is not recorded again; cross_fade went to 200 by a
    // value event, then back to 0 by MIDI, so 0 differs from the last known 200 and is recorded.
    all.push_back({60, "cross_fade,0"});
    all.push_back({60, "fader_map_num,-2147483648"});
    EXPECT_EQ(recorded(*engine), expected_after(all));
    // Confirms the entry at 60 is named "value", not only that both sides agree.
    EXPECT_NE(recorded(*engine).find("60 value cross_fade,0\n"), std::string::npos);
}

}  // namespace
}  // namespace quild
