// The score's vocabulary lives in tables; the fuzz dictionary of scores and
// events, a list of its own, must keep up with them.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "events/event_table.h"
#include "events/mixer_actions.h"
#include "events/variables.h"
#include "effects/effects.h"
#include "mixer/mixer.h"
#include "mixer/transitions.h"

namespace quild {
namespace {

// Every word of every table a score can use.
std::vector<std::string> table_words() {
    std::vector<std::string> words(kDeckWords, kDeckWords + kDeckWordCount);
    words.emplace_back(kLeftCtrlWord);
    words.emplace_back(kRightCtrlWord);
    for (const EventRow& row : kEventTable) words.emplace_back(row.name);
    for (const MixerActionRow& row : kMixerActionTable) words.emplace_back(row.name);
    words.insert(words.end(), kVariableNames, kVariableNames + kVariableCount);
    for (const EffectRow& row : default_effect_table()) words.emplace_back(row.name);
    for (const TransitionRow& row : kTransitions) words.emplace_back(row.name);
    return words;
}

// The quoted entries of a libFuzzer dictionary ("word" or name="word").
std::set<std::string> dictionary(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::set<std::string> entries;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        if (open != std::string::npos && close > open)
            entries.insert(line.substr(open + 1, close - open - 1));
    }
    return entries;
}

TEST(Vocabulary, TheScoreDictionaryHoldsEveryTableWord) {
    const std::set<std::string> dict = dictionary(QUILD_SOURCE_DIR "/fuzz/dict/score.dict");
    ASSERT_FALSE(dict.empty());
    for (const std::string& word : table_words()) {
        EXPECT_TRUE(dict.count(word)) << "fuzz/dict/score.dict lacks \"" << word << "\"";
    }
}

}  // namespace
}  // namespace quild
