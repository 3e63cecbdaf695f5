// The score's vocabulary lives in tables whose rows are numbered by position:
// event and mixer-action ids, variable rows, transition and effect indices are
// what snapshots, maps and the interpreter's handler arrays hold. A table may
// gain rows at its end; a row that moves or goes renumbers everything after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/effects.h"
#include "events/event_table.h"
#include "events/mixer_actions.h"
#include "events/variables.h"
#include "mixer/transitions.h"

namespace quild {
namespace {

// The rows of each table as they stood when these lists were written. New
// rows are appended to the tables and need not be added here.
const std::vector<std::string> kKnownEvents = {
    "start", "end",  "effect",         "key_down",      "key_up", "mixer", "value",
    "fader", "midi", "mouse_position", "mouse_buttons", "filter", "param",
};
const std::vector<std::string> kKnownMixerActions = {
    "swap_effects",     "copy_effect_down", "copy_effect_up",
    "init_down_effect", "init_up_effect",   "init_downup_effect",
};
const std::vector<std::string> kKnownVariables = {
    "cross_fade", "fader_invert", "fader_outline", "seq_play", "fader_map_num",
};
const std::vector<std::string> kKnownDeckWords = {"down", "up", "downup"};
const std::vector<std::string> kKnownTransitions = {
    "cross",  "strobo", "stripe",   "fat_stripe", "shift1",
    "shift2", "map",    "luma_key", "shade",      "1stripe",
};
const std::vector<std::string> kKnownEffects = {
    "quild",         "quild_splash",  "quild_tv",    "quild_open", "quild_title",
    "quild_headrot", "quild_rot",     "quild_fface", "quild_up",   "quild_doc",
    "quild_tower",   "quild_credits", "quild_wild",  "quild_end",  "black",
};

struct TableCase {
    const char* table;
    const std::vector<std::string>& known;
    std::vector<std::string> rows;
};

std::vector<TableCase> table_cases() {
    std::vector<TableCase> cases = {
        {"event table", kKnownEvents, {}},           {"mixer-action table", kKnownMixerActions, {}},
        {"variable table", kKnownVariables, {}},     {"deck words", kKnownDeckWords, {}},
        {"transition table", kKnownTransitions, {}}, {"effect table", kKnownEffects, {}},
    };
    for (const EventRow& row : kEventTable) cases[0].rows.emplace_back(row.name);
    for (const MixerActionRow& row : kMixerActionTable) cases[1].rows.emplace_back(row.name);
    cases[2].rows.assign(kVariableNames, kVariableNames + kVariableCount);
    cases[3].rows.assign(kDeckWords, kDeckWords + kDeckWordCount);
    for (const TransitionRow& row : kTransitions) cases[4].rows.emplace_back(row.name);
    for (const EffectRow& row : default_effect_table()) cases[5].rows.emplace_back(row.name);
    return cases;
}

TEST(Vocabulary, TablesOnlyGainRowsAtTheirEnd) {
    for (const TableCase& c : table_cases()) {
        SCOPED_TRACE(c.table);
        ASSERT_GE(c.rows.size(), c.known.size()) << "rows were taken out of the " << c.table;
        for (size_t i = 0; i < c.known.size(); ++i)
            EXPECT_EQ(c.rows[i], c.known[i])
                << "row " << i << " of the " << c.table << " moved: new rows go at the end";
    }
}

// Names are looked up by exact match, the first row winning: a second row of
// the same name could never be chosen.
TEST(Vocabulary, NamesAreUniqueWithinATable) {
    for (const TableCase& c : table_cases()) {
        for (size_t i = 0; i < c.rows.size(); ++i)
            for (size_t j = i + 1; j < c.rows.size(); ++j)
                EXPECT_NE(c.rows[i], c.rows[j]) << c.table << ": rows " << i << " and " << j;
    }
}

}  // namespace
}  // namespace quild
