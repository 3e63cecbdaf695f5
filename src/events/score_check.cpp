#include "events/score_check.h"

#include <algorithm>
#include <cstring>

#include "events/argument.h"
#include "events/sequence.h"
#include "events/variables.h"
#include "mixer/transitions.h"
#include "resources/pack.h"

namespace quild {
namespace {

constexpr int kLineCapacity = 128;  // the score reader's line buffer

const std::vector<std::string> kEvents = {
    "start",  "end",  "effect", "key_down",       "key_up",       "mixer",
    "value",  "fader", "midi",  "mouse_position", "mouse_buttons",
};
const std::vector<std::string> kDecks = {"down", "up"};
const std::vector<std::string> kKeyDecks = {"down", "up", "downup"};
const std::vector<std::string> kMixerActions = {
    "swap_effects",     "copy_effect_up", "copy_effect_down",
    "init_down_effect", "init_up_effect", "init_downup_effect",
};

using Fields = ArgumentFields;

bool is_number(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

std::string quoted(std::string_view word) {
    std::string text;
    text.reserve(word.size() + 2);
    text.push_back('"');
    text.append(word);
    text.push_back('"');
    return text;
}

std::string unknown(const char* what, std::string_view word, const std::vector<std::string>& names) {
    std::string text = "unknown " + std::string(what) + " " + quoted(word);
    const std::string near = nearest_name(word, names);
    if (!near.empty()) text += " (did you mean " + quoted(near) + "?)";
    return text;
}

std::vector<std::string> transition_names() {
    std::vector<std::string> names;
    for (const TransitionRow& row : kTransitions) names.emplace_back(row.name);
    return names;
}

std::vector<std::string> variable_names() {
    std::vector<std::string> names;
    for (int i = 0; i < kVariableCount; ++i) names.emplace_back(variable_name(i));
    return names;
}

// A time field the reader takes digit by digit from fixed positions.
bool well_formed_time(std::string_view line) {
    if (line.size() < 12) return false;
    static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7, 9, 10, 11};
    for (int p : kDigits)
        if (line[size_t(p)] < '0' || line[size_t(p)] > '9') return false;
    return line[2] == ':' && line[5] == ':' && line[8] == '.';
}

struct Checker {
    const std::vector<std::string>& effects;
    std::vector<ScoreProblem>& problems;
    ScoreSummary& summary;
    std::vector<std::string> transitions = transition_names();
    std::vector<std::string> variables = variable_names();
    int32_t line_number = 0;

    struct Timed {
        int32_t line;
        int32_t time;
        std::string name;
    };
    std::vector<Timed> times = {};

    void problem(std::string text) { problems.push_back({line_number, std::move(text)}); }

    void numbers(std::string_view name, const Fields& f) {
        if (!is_number(f.first) || !is_number(f.second))
            problem(quoted(name) + " needs two numbers, got " + quoted(std::string(f.first) + "," +
                                                                        std::string(f.second)));
    }

    void event(std::string_view name, std::string_view argument) {
        const Fields f = split_argument(argument);
        if (name == "effect") {
            if (std::find(kDecks.begin(), kDecks.end(), f.first) == kDecks.end())
                problem(unknown("deck", f.first, kDecks) + "; \"effect\" takes down or up");
            if (std::find(effects.begin(), effects.end(), f.second) == effects.end())
                problem(unknown("effect", f.second, effects));
            else
                summary.effects.emplace(f.second);
        } else if (name == "key_down" || name == "key_up") {
            if (std::find(kKeyDecks.begin(), kKeyDecks.end(), f.first) == kKeyDecks.end())
                problem(unknown("deck", f.first, kKeyDecks) + "; keys go to down, up or downup");
            if (f.second.empty()) problem(quoted(name) + " without a key");
        } else if (name == "mixer") {
            if (std::find(kMixerActions.begin(), kMixerActions.end(), f.first) == kMixerActions.end())
                problem(unknown("mixer action", f.first, kMixerActions));
        } else if (name == "value") {
            if (std::find(variables.begin(), variables.end(), f.first) == variables.end())
                problem(unknown("variable", f.first, variables));
            else if (!is_number(f.second))
                problem("variable " + quoted(f.first) + " needs a number, got " + quoted(f.second));
        } else if (name == "fader") {
            if (std::find(transitions.begin(), transitions.end(), f.first) == transitions.end())
                problem(unknown("transition", f.first, transitions));
            else
                summary.transitions.emplace(f.first);
        } else if (name == "midi" || name == "mouse_position" || name == "mouse_buttons") {
            numbers(name, f);
        }
    }

    void line(const char* text) {
        SequenceEntry entry;
        if (!parse_sequence_line(text, entry)) return;  // empty line or comment
        const std::string_view whole(text);
        if (!well_formed_time(whole))
            problem("the time is not HH:MM:SS.mmm (the line reads " + quoted(whole) + ")");
        const size_t comma = whole.find(',');
        const std::string_view rest = comma == std::string_view::npos ? "" : whole.substr(comma + 1);
        const size_t second = rest.find(',');
        const std::string_view name = rest.substr(0, second);
        const std::string_view argument =
            second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);
        if (name.size() >= sizeof entry.name) {
            problem("the event name " + quoted(name) + " is longer than " +
                    std::to_string(sizeof entry.name - 1) + " characters, so no event has it");
            return;
        }
        if (argument.size() >= sizeof entry.argument)
            problem("the argument " + quoted(argument) + " is longer than " +
                    std::to_string(sizeof entry.argument - 1) + " characters and is cut");
        if (std::find(kEvents.begin(), kEvents.end(), entry.name) == kEvents.end()) {
            problem(unknown("event", entry.name, kEvents));
            return;
        }
        ++summary.events[entry.name];
        if (std::strcmp(entry.name, "start") == 0 && summary.start_time == -1)
            summary.start_time = entry.time;
        if (std::strcmp(entry.name, "end") == 0 && summary.end_time == -1)
            summary.end_time = entry.time;
        event(entry.name, entry.argument);
        times.push_back({line_number, entry.time, entry.name});
    }
};

size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string nearest_name(std::string_view word, const std::vector<std::string>& names) {
    std::string best;
    size_t best_distance = std::max<size_t>(2, word.size() / 3) + 1;
    for (const std::string& name : names) {
        const size_t d = edit_distance(word, name);
        if (d < best_distance) {
            best_distance = d;
            best = name;
        }
    }
    return best;
}

void check_score(std::string_view text, const std::vector<std::string>& effects,
                 std::vector<ScoreProblem>& problems, ScoreSummary& summary) {
    Checker checker{effects, problems, summary};
    size_t at = 0;
    auto next = [&]() -> int {
        return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1;
    };
    char line[kLineCapacity];
    while (read_text_line(next, line, kLineCapacity)) {
        ++checker.line_number;
        if (std::strcmp(line, "EOF") == 0) break;
        checker.line(line);
    }
    checker.line_number = 0;
    if (summary.start_time == -1) checker.problem("no \"start\" entry: the show begins at 00:00:00.000");
    if (summary.end_time == -1)
        checker.problem("no \"end\" entry: the show never ends by itself and cannot be rendered");
    if (summary.end_time == -1) return;
    for (const Checker::Timed& t : checker.times) {
        if (t.time > summary.end_time)
            problems.push_back({t.line, quoted(t.name) + " comes after the \"end\" entry and never fires"});
    }
    std::stable_sort(problems.begin(), problems.end(),
                     [](const ScoreProblem& a, const ScoreProblem& b) { return a.line < b.line; });
}

}  // namespace quild
