/*
 * Runs the check mode: loads the show into a new engine as a run would, then collects every
 * problem into one report. The problems come from the pack's load errors, the score's lines, each
 * built-in feature's own check, the frei0r plugins the score names and the soundtrack. Checking
 * the score fills a ScoreSummary that the plugin check, the soundtrack check and the final summary
 * all read, so it has to run before them. Any problem sends every report line to stderr with exit
 * code 1; with none, the summary and the features' summary lines go to stdout and the result is 0.
 */
#include "app/check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/whole_file.h"
#include "events/score_check.h"
#include "media/soundtrack_probe.h"
#include "mixer/transitions.h"
#include "resources/frei0r/frei0r_instance.h"
#include "resources/pack.h"
#include "shell/run.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/map_reading.h"
#include "show/show_builder.h"

namespace quild::app {
namespace {

constexpr const char* kScoreMember = "quild\\run.txt";

// Rounds to the nearest millisecond and does not wrap minutes. For example, 75.4567 s becomes
// 75457 ms, printed as "1:15.457", and 3725 s prints as "62:05.000".
std::string clock_text(double seconds) {
    const int64_t ms = int64_t(seconds * 1000.0 + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}

// Joins the names in the set's sorted order with ", " between them; an empty set gives an empty
// string.
std::string joined(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

// The score, line by line, when there is one; `summary` gets what it plays.
void check_score_lines(Engine& engine, const RunSettings& settings, const std::string& show,
                       CheckReport& report, ScoreSummary& summary) {
    std::vector<uint8_t> score;
    LoadStatus score_status;
    const std::string& file = settings.score_file;
    // Problems are reported under this name: the --score path as given, or the show followed by ":
    // quild\run.txt" for the pack's own member.
    const std::string score_name = file.empty() ? show + ": " + kScoreMember : file;
    // If neither the pack member nor the --score file yields bytes, the function returns without
    // reporting anything, and `summary` stays as the caller passed it.
    const bool have_score =
        file.empty() ? pack_find(engine.pack, kScoreMember) >= 0 &&
                           pack_load_member(engine.pack, kScoreMember, score_status, score)
                     : read_whole_file(file, score);
    if (!have_score) return;
    // The names the score may use come from the engine's loaded effects and plugins, so this has
    // to follow load_show.
    const ScoreNames names = score_names(engine.mixer.effects, &engine.plugins);
    std::vector<ScoreProblem> problems;
    check_score(std::string_view(reinterpret_cast<const char*>(score.data()), score.size()), names,
                problems, summary);
    for (const ScoreProblem& p : problems) {
        std::string where = score_name;
        if (p.line > 0) where.append(":").append(std::to_string(p.line));
        report.add(where + ": " + p.text);
    }
}

// Each plugin the score uses, run twice on the same input and time (and
// once after other frames): one whose output differs makes a replay differ,
// a problem; one that keeps history only makes seeks slower. Returns those.
std::set<std::string> check_plugins(Engine& engine, const ScoreSummary& summary,
                                    CheckReport& report) {
    std::set<std::string> with_history;
    for (const std::string& name : summary.plugins) {
        // A plugin name that find_frei0r cannot resolve is skipped here without a report.
        Frei0rPlugin* plugin = find_frei0r(engine.plugins, name);
        if (plugin == nullptr) continue;
        // 10.0 is the limit in seconds that the TooSlow message quotes. Any outcome not listed
        // below adds nothing.
        switch (check_frei0r_repeatable_apart(*plugin, 10.0)) {
            case Frei0rRepeat::Random:
                report.add(name + ": not repeatable, a replay will differ");
                break;
            case Frei0rRepeat::KeepsHistory:
                with_history.insert(name);
                break;
            case Frei0rRepeat::TooSlow:
                report.add(name + ": over 10 s on two test frames; too slow to play");
                break;
            default:
                break;
        }
    }
    return with_history;
}

media::SoundtrackProbe check_soundtrack(const std::string& soundtrack, const ScoreSummary& summary,
                                        CheckReport& report) {
    const media::SoundtrackProbe music = media::probe_soundtrack(soundtrack);
    if (!music.playable) {
        report.add(soundtrack + ": " + (music.reason.empty() ? "cannot be played" : music.reason) +
                   " (the show would run silent)");
    } else if (summary.end_time > 0 && music.seconds * 1000.0 < double(summary.end_time)) {
        report.add(soundtrack + ": the music lasts " + clock_text(music.seconds) +
                   ", the score ends at " + clock_text(summary.end_time / 1000.0) +
                   " (the rest of the show is silent)");
    }
    return music;
}

int print_problems(const CheckReport& report) {
    for (const std::string& line : report.problems) std::fprintf(stderr, "%s\n", line.c_str());
    std::fprintf(stderr, "quild: %zu problem%s found\n", report.problems.size(),
                 report.problems.size() == 1 ? "" : "s");
    // Always returns 1, so check_show can return this call's result as its exit code.
    return 1;
}

void print_summary(const std::string& show, const std::string& soundtrack,
                   const media::SoundtrackProbe& music, const ScoreSummary& summary,
                   const std::set<std::string>& with_history) {
    // A negative start_time is clamped to 0 before the length is measured. For example, a start of
    // -500 and an end of 60000 prints "1:00.000 (from 0:00.000 to 1:00.000)".
    const int32_t start = std::max(summary.start_time, 0);
    std::printf("%s: no problems\n", show.c_str());
    std::printf("length: %s (from %s to %s)\n",
                clock_text((summary.end_time - start) / 1000.0).c_str(),
                clock_text(start / 1000.0).c_str(), clock_text(summary.end_time / 1000.0).c_str());
    std::printf("soundtrack: %s, %s, %u Hz, %u channel%s, %s\n", soundtrack.c_str(),
                music.format.c_str(), music.rate, music.channels, music.channels == 1 ? "" : "s",
                clock_text(music.seconds).c_str());
    std::printf("effects (%zu): %s\n", summary.effects.size(), joined(summary.effects).c_str());
    std::printf("transitions (%zu): %s\n", summary.transitions.size(),
                joined(summary.transitions).c_str());
    if (!summary.clips.empty())
        std::printf("clips (%zu): %s\n", summary.clips.size(), joined(summary.clips).c_str());
    if (!summary.plugins.empty())
        std::printf("frei0r plugins (%zu): %s\n", summary.plugins.size(),
                    joined(summary.plugins).c_str());
    if (!with_history.empty())
        std::printf("keeping history of earlier frames (a seek replays from the start): %s\n",
                    joined(with_history).c_str());
    // The headline count is the sum of the per-kind counts; the kinds are listed in the map's
    // iteration order.
    int32_t total = 0;
    std::string kinds;
    for (const auto& [name, count] : summary.events) {
        total += count;
        if (!kinds.empty()) kinds += ", ";
        kinds += name + " " + std::to_string(count);
    }
    std::printf("events (%d): %s\n", total, kinds.c_str());
}

}  // namespace

int check_show(const RunSettings& settings) {
    auto engine = std::make_unique<Engine>();
    // The pack path must be set before load_show, which reads the pack from it.
    engine->pack.path = pack_path(settings);
    const std::string soundtrack = soundtrack_path(settings);
    CheckReport report;

    load_show(*engine, settings.score_file);
    // Lines name the pack file, or the folder when the members are loose files.
    const std::string show = pack_is_loose(engine->pack) ? engine->pack.folder : engine->pack.path;
    // Each load error is prefixed with the pack file, or the folder for loose members.
    for (const std::string& error : engine->status.errors) report.add(show + ": " + error);

    ScoreSummary summary;
    // This must come before check_plugins and check_soundtrack, because both read `summary`.
    check_score_lines(*engine, settings, show, report, summary);
    // What the run's features read (a map), as a run would read it, and what
    // the features that offer the show something are asked for (clips).
    for (const Feature* feature : built_in_features())
        if (feature->check != nullptr && (feature->offer != nullptr || feature->wanted(settings)))
            feature->check(*engine, settings, report);
    // The plugin and soundtrack checks run even when earlier problems were found, so one run lists
    // every problem.
    const std::set<std::string> with_history = check_plugins(*engine, summary, report);
    const media::SoundtrackProbe music = check_soundtrack(soundtrack, summary, report);
    if (!report.problems.empty()) return print_problems(report);

    print_summary(show, soundtrack, music, summary, with_history);
    // Summary lines that feature checks added to the report are printed after the show's own
    // summary.
    for (const std::string& line : report.summary) std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace quild::app
