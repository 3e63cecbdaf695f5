#include "show/map_reading.h"

#include <algorithm>
#include <utility>

#include "core/whole_file.h"
#include "events/control_match.h"
#include "mixer/transitions.h"

namespace quild {

ScoreNames score_names(const std::vector<EffectRow>& effects, Frei0rCatalog* plugins) {
    ScoreNames names;
    names.plugins = plugins;
    for (const EffectRow& row : effects)
        if (row.entry != nullptr && row.enabled == 1) names.effects.emplace_back(row.name);
    for (const TransitionRow& row : kTransitions) names.transitions.emplace_back(row.name);
    return names;
}

bool read_control_map(const std::string& path, const ScoreNames& names, ControlMap& map,
                      std::vector<std::string>& problems) {
    std::string text;
    if (!read_whole_file(path, text)) {
        problems.push_back(path + ": cannot be read");
        return false;
    }
    std::vector<ControlMapError> errors;
    parse_control_map(text, map, errors);

    // The rules' events at the bottom of their range, one score line each,
    // for the score checker; its line N is rule N.
    std::string score;
    char argument[32];
    for (const ControlRule& rule : map.rules) {
        control_argument(rule, rule_range(rule).low, rule_range(rule), argument, sizeof argument);
        score += "00:00:00.000," + rule.name + "," + argument + "\n";
    }
    std::vector<ScoreProblem> score_problems;
    ScoreSummary summary;
    ScoreNames apart = names;
    apart.lines_apart = true;
    check_score(score, apart, score_problems, summary);
    for (const ScoreProblem& p : score_problems) {
        // Line 0 is the score as a whole (its start and end), no rule's.
        if (p.line > 0) errors.push_back({map.rules[size_t(p.line - 1)].line, p.text});
    }
    std::stable_sort(
        errors.begin(), errors.end(),
        [](const ControlMapError& a, const ControlMapError& b) { return a.line < b.line; });
    for (const ControlMapError& e : errors)
        problems.push_back(path + ":" + std::to_string(e.line) + ": " + e.text);
    return errors.empty();
}

}  // namespace quild
