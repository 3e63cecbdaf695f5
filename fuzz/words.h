// The engine's vocabulary, for building events that the interpreter knows:
// every word comes from the tables the engine itself reads (events, deck
// words, mixer actions, variables, the default effects, transitions), with a
// few keys and edge numbers beside them.
#pragma once

#include <string>
#include <vector>

#include "events/event_table.h"
#include "events/mixer_actions.h"
#include "events/variables.h"
#include "mixer/mixer.h"
#include "mixer/transitions.h"

namespace quild::fuzz {

inline const std::vector<std::string>& event_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const EventRow& row : kEventTable) out.emplace_back(row.name);
        return out;
    }();
    return names;
}

inline const std::vector<std::string>& argument_words() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out(kDeckWords, kDeckWords + kDeckWordCount);
        out.emplace_back(kLeftCtrlWord);
        out.emplace_back(kRightCtrlWord);
        for (const MixerActionRow& row : kMixerActionTable) out.emplace_back(row.name);
        out.insert(out.end(), kVariableNames, kVariableNames + kVariableCount);
        for (const EffectRow& row : default_effect_table()) out.emplace_back(row.name);
        for (const TransitionRow& row : kTransitions) out.emplace_back(row.name);
        for (const char* extra :
             {"Q", "W", "E", "R", "A", "0", "1", "-1", "255", "256", "2147483647", "-2147483648"})
            out.emplace_back(extra);
        return out;
    }();
    return words;
}

}  // namespace quild::fuzz
