/*
 * Checks score text without running it and reports problems by line. check_score reads the text
 * line by line, stops checking entries at a line reading exactly EOF, and hands every earlier line
 * to Checker, which checks the time, the event name and the argument by the shape its table row
 * gives. Checker also follows which plugin or clip each deck source, filter slot and the fader
 * hold as the score goes, so a param line is judged against what earlier lines put there, and line
 * order matters. File-wide checks run at the end, and the problems are then sorted by line.
 */
#include "events/score_check.h"

#include <algorithm>
#include <cstring>

#include "core/edit_distance.h"
#include "events/argument.h"
#include "events/event_table.h"
#include "events/mixer_actions.h"
#include "events/sequence.h"
#include "events/variables.h"
#include "resources/clip/clip_slot.h"
#include "resources/frei0r/frei0r_catalog.h"
#include "resources/frei0r/plugin_slot.h"
#include "resources/pack.h"

namespace quild {
namespace {

constexpr int kLineCapacity = 128;  // the score reader's line buffer

// One string per row's name, in table order, for membership tests and did-you-mean suggestions.
template <typename Row, size_t N>
std::vector<std::string> names_of(const Row (&rows)[N]) {
    std::vector<std::string> names;
    for (const Row& row : rows) names.emplace_back(row.name);
    return names;
}

// The first `count` words of `list`; the two deck lists take prefixes of different lengths from
// the same kDeckWords array.
std::vector<std::string> words(const char* const* list, int32_t count) {
    return std::vector<std::string>(list, list + count);
}

bool contains(const std::vector<std::string>& names, std::string_view word) {
    return std::find(names.begin(), names.end(), word) != names.end();
}

std::string quoted(std::string_view word) {
    std::string text;
    text.reserve(word.size() + 2);
    text.push_back('"');
    text.append(word);
    text.push_back('"');
    return text;
}

// Builds text such as: unknown deck "dwon" (did you mean "down"?), with the hint only when
// nearest_name finds a close enough name.
std::string unknown(const char* what, std::string_view word,
                    const std::vector<std::string>& names) {
    std::string text = "unknown " + std::string(what) + " " + quoted(word);
    const std::string near = nearest_name(word, names);
    if (!near.empty()) text += " (did you mean " + quoted(near) + "?)";
    return text;
}

// A time field the reader takes digit by digit from fixed positions.
bool well_formed_time(std::string_view line) {
    // Needs at least the 12 characters of "00:00:00.000": digits at positions 0, 1, 3, 4, 6, 7, 9,
    // 10 and 11, ':' at 2 and 5, and '.' at 8. Characters after position 11 are not looked at.
    if (line.size() < 12) return false;
    static constexpr int kDigits[] = {0, 1, 3, 4, 6, 7, 9, 10, 11};
    for (int p : kDigits)
        if (line[size_t(p)] < '0' || line[size_t(p)] > '9') return false;
    return line[2] == ':' && line[5] == ':' && line[8] == '.';
}

// One check run. It writes into the caller's problems and summary through references and builds
// its name lists once, at construction.
struct Checker {
    const ScoreNames& names;
    std::vector<ScoreProblem>& problems;
    ScoreSummary& summary;
    std::vector<std::string> events = names_of(kEventTable);
    std::vector<std::string> effect_decks = words(kDeckWords, kEffectDeckWords);
    std::vector<std::string> key_decks = words(kDeckWords, kDeckWordCount);
    std::vector<std::string> mixer_actions = names_of(kMixerActionTable);
    std::vector<std::string> variables = words(kVariableNames, kVariableCount);
    int32_t line_number = 0;

    // The plugin on each param target as the score goes: the decks' sources,
    // their filter chains and the fader's mixer.
    std::string deck_source[2] = {};
    std::vector<std::string> deck_filters[2] = {};
    std::string fader_mixer = {};

    bool is_plugin_name(std::string_view word) const {
        return word.substr(0, kFrei0rPrefix.size()) == kFrei0rPrefix;
    }

    // The installed plugin `word` if it is of `kind`; otherwise names the
    // problem and gives null.
    Frei0rPlugin* plugin_of_kind(std::string_view word, int32_t kind, const char* use) {
        // Reports exactly one problem for each failure, in this order: no plugins at all, an
        // unknown name (with a suggestion), a failure to open (the plugin's own error), the wrong
        // kind. Only an accepted plugin is added to summary.plugins.
        if (names.plugins == nullptr || names.plugins->plugins.empty()) {
            problem(quoted(word) +
                    ": no frei0r plugins are installed (Debian: frei0r-plugins; "
                    "or set FREI0R_PATH)");
            return nullptr;
        }
        Frei0rPlugin* plugin = find_frei0r(*names.plugins, word);
        if (plugin == nullptr) {
            std::string text = "unknown frei0r plugin " + quoted(word);
            const std::string near = nearest_frei0r(*names.plugins, word);
            if (!near.empty()) text += " (did you mean " + quoted(near) + "?)";
            problem(text);
            return nullptr;
        }
        if (!open_frei0r(*plugin)) {
            problem(plugin->error);
            return nullptr;
        }
        if (plugin->kind != kind) {
            problem(plugin->name + " is a " + frei0r_kind_name(plugin->kind) + " plugin; " + use +
                    " takes a " + frei0r_kind_name(kind));
            return nullptr;
        }
        summary.plugins.emplace(plugin->name);
        return plugin;
    }

    // Deck index 2 stands for both decks. The word "none" clears the chosen chains; any other word
    // must be an installed filter plugin and is appended to each chosen deck whose chain is below
    // kMaxFilters. When both decks are chosen, a full deck is reported and the other still gets
    // the filter.
    void filter(std::string_view deck_word, std::string_view word) {
        const int32_t deck = find_deck_word(deck_word);
        if (deck < 0) {
            problem(unknown("deck", deck_word, key_decks) + "; filters go to down, up or downup");
            return;
        }
        if (word == kNoFilterWord) {
            for (int32_t d = 0; d < 2; ++d)
                if (deck == 2 || deck == d) deck_filters[d].clear();
            return;
        }
        if (plugin_of_kind(word, kFrei0rFilter, "\"filter\"") == nullptr) return;
        for (int32_t d = 0; d < 2; ++d) {
            if (deck != 2 && deck != d) continue;
            if (deck_filters[d].size() >= size_t(kMaxFilters)) {
                problem(std::string("the ") + kDeckWords[d] + " deck already has " +
                        std::to_string(kMaxFilters) + " filters; \"filter," + kDeckWords[d] +
                        ",none\" clears them");
                continue;
            }
            deck_filters[d].emplace_back(word);
        }
    }

    // A video clip put on a deck: its name's form here; whether the file is
    // there and plays, the clips feature's check.
    void clip(std::string_view deck_word, std::string_view name) {
        const int32_t deck = find_deck_word(deck_word, kEffectDeckWords);
        // The deck loses its source before any check, so a rejected clip leaves it with none, and
        // later params there are reported.
        if (deck >= 0) deck_source[deck].clear();
        // Clip support is judged by whether the effect names include kClipPrefix.
        if (!contains(names.effects, kClipPrefix)) {
            problem(quoted(name) +
                    ": this build plays no video clips (install libavformat-dev, "
                    "libavcodec-dev and libswscale-dev and build again)");
            return;
        }
        if (const char* why = clip_name_problem(name)) {
            problem(quoted(name) + ": " + why);
            return;
        }
        summary.clips.emplace(name);
        if (deck >= 0) deck_source[deck] = std::string(name);
    }

    // The plugin comes from the tracked state. A negative deck means the fader's mixer, filter 0
    // means the deck's source, and filter n means the n-th filter in its chain, so filter 2 reads
    // deck_filters[deck][1]. A filter number past the chain's end leaves the name empty.
    void param(std::string_view target, std::string_view index, std::string_view value) {
        PluginTarget where;
        if (!parse_plugin_target(target, where)) {
            problem("unknown param target " + quoted(target) +
                    "; a param goes to down, up, down1-down4, up1-up4 or fader");
            return;
        }
        std::string plugin_name;
        if (where.deck < 0) {
            plugin_name = fader_mixer;
        } else if (where.filter == 0) {
            plugin_name = deck_source[where.deck];
        } else if (size_t(where.filter) <= deck_filters[where.deck].size()) {
            plugin_name = deck_filters[where.deck][size_t(where.filter - 1)];
        }
        // With lines_apart set, only the index's form is checked and no plugin is looked up.
        if (names.lines_apart) {
            if (!is_number(index))
                problem("\"param\" needs a parameter number, got " + quoted(index));
            return;
        }
        if (plugin_name.empty()) {
            problem("\"param," + std::string(target) +
                    "\": no frei0r plugin or clip is there at this point");
            return;
        }
        if (!is_number(index)) {
            problem("\"param\" needs a parameter number, got " + quoted(index));
            return;
        }
        // Clip parameters follow the clip rules; the value read is not used past this check.
        if (is_clip_name(plugin_name)) {
            double read = 0;
            if (const char* why = read_clip_param(read_number(index), value, read))
                problem(std::string(why) + " (got " + quoted(value) + ")");
            return;
        }
        Frei0rPlugin* plugin =
            names.plugins != nullptr ? find_frei0r(*names.plugins, plugin_name) : nullptr;
        // Names enter the tracked state only after plugin_of_kind has accepted them, so a failed
        // lookup or open here adds no second report.
        if (plugin == nullptr || !open_frei0r(*plugin)) return;
        const std::string why = frei0r_param_problem(*plugin, read_number(index), value);
        if (!why.empty()) problem(why);
    }

    // An entry of a known event, kept so that its time can be compared with the end time once the
    // whole score is read.
    struct Timed {
        int32_t line;
        int32_t time;
        std::string name;
    };
    std::vector<Timed> times = {};

    void problem(std::string text) { problems.push_back({line_number, std::move(text)}); }

    // The argument of an event of the table, by the shape its row gives.
    void argument(const EventRow& row, std::string_view text) {
        // The fields come from split_argument. In the effect shape, a bad deck word does not stop
        // the check of the effect name after it.
        const ArgumentFields f = split_argument(text);
        const std::string_view name = row.name;
        switch (row.shape) {
            case ArgumentShape::None:
                break;
            case ArgumentShape::DeckEffect:
                if (!contains(effect_decks, f.first))
                    problem(unknown("deck", f.first, effect_decks) + "; " + quoted(name) +
                            " takes down or up");
                // A plugin name must be a source plugin. The deck then holds it, or holds nothing
                // when it is not accepted, so later params there are reported.
                if (is_plugin_name(f.second)) {
                    const bool source =
                        plugin_of_kind(f.second, kFrei0rSource, "\"effect\"") != nullptr;
                    const int32_t deck = find_deck_word(f.first, kEffectDeckWords);
                    if (source) summary.effects.emplace(f.second);
                    if (deck >= 0)
                        deck_source[deck] = source ? std::string(f.second) : std::string();
                    break;
                }
                if (is_clip_name(f.second)) {
                    clip(f.first, f.second);
                    break;
                }
                // A built-in effect leaves the deck with no tracked plugin, so a later param on
                // that deck is reported.
                if (const int32_t deck = find_deck_word(f.first, kEffectDeckWords); deck >= 0)
                    deck_source[deck].clear();
                if (!contains(names.effects, f.second))
                    problem(unknown("effect", f.second, names.effects));
                else
                    summary.effects.emplace(f.second);
                break;
            case ArgumentShape::DeckKey:
                if (!contains(key_decks, f.first))
                    problem(unknown("deck", f.first, key_decks) +
                            "; keys go to down, up or downup");
                // A key event needs a non-empty second field: the key itself.
                if (f.second.empty()) problem(quoted(name) + " without a key");
                break;
            case ArgumentShape::MixerAction:
                if (!contains(mixer_actions, f.first))
                    problem(unknown("mixer action", f.first, mixer_actions));
                break;
            case ArgumentShape::VariableValue:
                if (!contains(variables, f.first))
                    problem(unknown("variable", f.first, variables));
                else if (!is_number(f.second))
                    problem("variable " + quoted(f.first) + " needs a number, got " +
                            quoted(f.second));
                break;
            case ArgumentShape::Transition:
                // Any fader line replaces the tracked mixer, with an accepted mixer2 plugin or
                // with nothing for a rejected plugin or a built-in transition.
                if (is_plugin_name(f.first)) {
                    const bool mixer =
                        plugin_of_kind(f.first, kFrei0rMixer2, "\"fader\"") != nullptr;
                    if (mixer) summary.transitions.emplace(f.first);
                    fader_mixer = mixer ? std::string(f.first) : std::string();
                    break;
                }
                fader_mixer.clear();
                if (!contains(names.transitions, f.first))
                    problem(unknown("transition", f.first, names.transitions));
                else
                    summary.transitions.emplace(f.first);
                break;
            case ArgumentShape::TwoNumbers:
                if (!is_number(f.first) || !is_number(f.second))
                    problem(quoted(name) + " needs two numbers, got " +
                            quoted(std::string(f.first) + "," + std::string(f.second)));
                break;
            case ArgumentShape::DeckFilter:
                filter(f.first, f.second);
                break;
            case ArgumentShape::PluginParam:
                param(f.first, f.second, f.rest);
                break;
        }
    }

    // Entries are still checked when their time is malformed; only an over-long name or an unknown
    // event stops a line.
    void line(const char* text) {
        SequenceEntry entry;
        if (!parse_sequence_line(text, entry)) return;  // empty line or comment
        const std::string_view whole(text);
        if (!well_formed_time(whole))
            problem("the time is not HH:MM:SS.mmm (the line reads " + quoted(whole) + ")");
        // The name is cut from the raw text between the first and second commas, so its full
        // length can be measured before it has to fit the entry's fixed field.
        const size_t comma = whole.find(',');
        const std::string_view rest =
            comma == std::string_view::npos ? "" : whole.substr(comma + 1);
        const size_t second = rest.find(',');
        const std::string_view name = rest.substr(0, second);
        const std::string_view argument_text =
            second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);
        if (name.size() >= sizeof entry.name) {
            problem("the event name " + quoted(name) + " is longer than " +
                    std::to_string(sizeof entry.name - 1) + " characters, so no event has it");
            return;
        }
        // An over-long argument is only reported, and the check goes on with the entry's argument.
        if (argument_text.size() >= sizeof entry.argument)
            problem("the argument " + quoted(argument_text) + " is longer than " +
                    std::to_string(sizeof entry.argument - 1) + " characters and is cut");
        // The lookup uses the parsed entry.name, which the length check above has shown to fit.
        const EventRow* row = find_event(entry.name);
        if (row == nullptr) {
            problem(unknown("event", entry.name, events));
            return;
        }
        ++summary.events[entry.name];
        // Only the first start entry and the first end entry set the times; -1 means none has been
        // seen yet.
        if (row->id == EventId::Start && summary.start_time == -1) summary.start_time = entry.time;
        if (row->id == EventId::End && summary.end_time == -1) summary.end_time = entry.time;
        argument(*row, entry.argument);
        // Only known events are timed, so an unknown one is not also reported as coming after the
        // end.
        times.push_back({line_number, entry.time, entry.name});
    }
};

}  // namespace

// Accepts distances below max(2, size/3) + 1: a 5-letter word allows up to 2 edits and a 9-letter
// word up to 3. On a tie the earlier name stays, because the test is strict; with no close name
// the result is empty.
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

void check_score(std::string_view text, const ScoreNames& names,
                 std::vector<ScoreProblem>& problems, ScoreSummary& summary) {
    Checker checker{names, problems, summary};
    size_t at = 0;
    // Yields each byte as 0-255, and -1 at the end of the text.
    auto next = [&]() -> int {
        return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1;
    };
    char line[kLineCapacity];
    int32_t eof_line = 0;
    int32_t unread = 0;  // entries after the EOF line
    while (read_text_line(next, line, kLineCapacity)) {
        ++checker.line_number;
        // After the EOF line only entries are counted, not comments or empty lines, and they
        // produce one summary problem.
        if (eof_line != 0) {
            SequenceEntry entry;
            unread += parse_sequence_line(line, entry) ? 1 : 0;
        } else if (std::strcmp(line, "EOF") == 0) {
            eof_line = checker.line_number;
        } else {
            checker.line(line);
        }
    }
    if (unread > 0) {
        // The after-EOF problem is placed on the EOF line itself.
        checker.line_number = eof_line;
        checker.problem(std::to_string(unread) + (unread == 1 ? " line after EOF is not read"
                                                              : " lines after EOF are not read"));
    }
    checker.line_number = 0;
    if (summary.start_time == -1)
        checker.problem("no \"start\" entry: the show begins at 00:00:00.000");
    if (summary.end_time == -1)
        checker.problem("no \"end\" entry: the show never ends by itself and cannot be rendered");
    if (summary.end_time != -1) {
        for (const Checker::Timed& t : checker.times) {
            // Only strictly later times are reported; an entry at the end time itself is not.
            if (t.time > summary.end_time)
                problems.push_back(
                    {t.line, quoted(t.name) + " comes after the \"end\" entry and never fires"});
        }
    }
    // A stable sort keeps each line's problems in the order they were found, including the
    // after-end problems added after the line pass.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const ScoreProblem& a, const ScoreProblem& b) { return a.line < b.line; });
}

}  // namespace quild
