// The score as an author wrote it, line by line: every line the engine would
// read but cannot act on, and a summary of what the score uses.
//
// The engine ignores unknown names without a word; a show with a misspelt
// effect simply shows nothing new at that moment. This check names each such
// line (with the nearest known name when there is one close enough): times
// that are not HH:MM:SS.mmm, unknown events, deck words, effects, transitions,
// mixer actions and variables, frei0r plugins of the wrong kind, parameters
// a plugin does not have or values it cannot take, a fifth filter on a deck,
// clip names that cannot name a clip and clip parameters out of range,
// names and arguments too long for an entry,
// entries after "end", entries after the "EOF" line, and a score without
// "start" or "end". Event names, deck words, mixer actions and variables come
// from their tables in events/; the effects and transitions of the show are
// handed in.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quild {

struct ScoreProblem {
    int32_t line = 0;  // 1-based line number; 0 for the score as a whole
    std::string text;
};

struct ScoreSummary {
    int32_t start_time = -1;                // the "start" entry's time, or -1
    int32_t end_time = -1;                  // the "end" entry's time, or -1
    std::map<std::string, int32_t> events;  // entries by event name
    std::set<std::string> effects;          // effect names put on a deck
    std::set<std::string> transitions;      // transition names chosen
    std::set<std::string> plugins;          // frei0r plugins used (sources, filters, mixers)
    std::set<std::string> clips;            // video clips put on a deck ("clip.NAME")
};

struct Frei0rCatalog;

// The names a score may use that the show's own tables define.
struct ScoreNames {
    std::vector<std::string> effects;      // the enabled effects of the effect table
    std::vector<std::string> transitions;  // the transition table
    // The frei0r plugins installed (opened as the score names them), or null:
    // "frei0r." names are then checked for their kind and their parameters.
    Frei0rCatalog* plugins = nullptr;
    // Lines are checked each on its own (a controller map's rules): a param
    // line's target is not followed through the lines before it.
    bool lines_apart = false;
};

// Checks the score text (the bytes of the score member).
void check_score(std::string_view text, const ScoreNames& names,
                 std::vector<ScoreProblem>& problems, ScoreSummary& summary);

// The closest of `names` to `word` when it is a plausible misspelling, else "".
std::string nearest_name(std::string_view word, const std::vector<std::string>& names);

}  // namespace quild
