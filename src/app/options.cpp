/*
 * Reads the command line into RunSettings against one list of option rows: the core's table, then
 * each built-in feature's rows, then help and version. parse_command_line finds the row of each
 * argument, takes its value when the row names one, and lets the row's apply write it into the
 * settings; a row with another action than Run ends the parse with that action. Once the whole
 * line is read, combination rules (the core's, each feature's, then the export check) turn down
 * settings that do not go together. The same rows make the help text, built once.
 */
#include "app/options.h"

#include <algorithm>

#include "show/option_values.h"

namespace quild::app {

namespace {

// The help text starts with this head; make_usage then appends one entry per row.
constexpr const char* kUsageHead =
    "usage: quild [options]\n"
    "Plays the show in quild.dat with the soundtrack brimwhistle.mp3, full screen.\n"
    "\n";
constexpr size_t kHelpColumn = 22;  // where the help text of each option starts

// "24", "25", "29.97" (drop-frame) or "30".
bool parse_timecode_rate(std::string_view text, sync::TimecodeRate& rate) {
    // Lookup is by exact text, so "25.0" or "29.970" are turned down.
    struct Name {
        std::string_view text;
        sync::TimecodeRate rate;
    };
    constexpr Name kNames[] = {{"24", sync::TimecodeRate::Fps24},
                               {"25", sync::TimecodeRate::Fps25},
                               {"29.97", sync::TimecodeRate::Fps2997Drop},
                               {"30", sync::TimecodeRate::Fps30}};
    for (const Name& name : kNames) {
        if (text == name.text) {
            rate = name.rate;
            return true;
        }
    }
    return false;
}

using S = RunSettings;
using V = std::string_view;

// The options the builder itself reads, and those several features share
// (the follower's offset and freewheel, the timecode outs' rate).
const OptionRow kOptions[] = {
    {"--window", nullptr, nullptr, "play in a window", [](S& o, V) { return o.window = true; }},
    {"--scale", nullptr, "MODE",
     "how the picture fills the screen: fit (default: as large as it\n"
     "fits) or integer (whole factors only: even pixels, wider bars)",
     [](S& o, V v) {
         // Any value other than "integer" is stored as Fit, but the return makes the parse fail
         // for anything but the two names.
         o.display_settings_given = true;
         o.scale = v == "integer" ? platform::ScaleMode::Integer : platform::ScaleMode::Fit;
         return v == "integer" || v == "fit";
     },
     "write integer or fit"},
    {"--display", nullptr, "N", "show on monitor N (0 is the first; default 0)",
     [](S& o, V v) {
         o.display_settings_given = true;
         // The bounds passed are 0 and 63.
         return parse_number<int32_t>(v, o.display, 0, 63);
     },
     "write a monitor number: 0 is the first"},
    {"--headless", nullptr, nullptr, "no display or sound; virtual clock",
     [](S& o, V) { return o.headless = true; }},
    {"--fps", nullptr, "N", "headless timer rate (default 100) or render frame rate",
     [](S& o, V v) { return parse_number<int32_t>(v, o.fps, 1, 1000); }},
    {"--frames", nullptr, "N", "stop after N frames",
     [](S& o, V v) { return parse_number<uint64_t>(v, o.frames, 1); }},
    {"--render", nullptr, "FILE",
     "render the show with its soundtrack: FILE.mp4 (H.264 + AAC),\n"
     ".mkv (H.264 + AAC), .webm (VP9 + Opus), .mov (ProRes + PCM), or\n"
     "DIR/ (PNG frames + soundtrack.wav in a new or empty folder)",
     [](S& o, V v) { return set_text(o.render_file, v); }},
    {"--size", nullptr, "WxH", "with --render or --stream: picture size (default 640x480)",
     [](S& o, V v) {
         // The flag lets the rule at 409 turn these options down when neither --render nor
         // --stream is given.
         o.render_settings_given = true;
         return parse_size(v, o.render_width, o.render_height);
     }},
    {"--scale-filter", nullptr, "F",
     "with --size: nearest (default, hard pixels) or lanczos (smooth)",
     [](S& o, V v) {
         o.render_settings_given = true;
         // Stored before it is checked; a bad name still fails the parse through the return.
         o.scale_filter = v;
         return v == "nearest" || v == "lanczos";
     }},
    {"--crf", nullptr, "N",
     "with --render or --stream: quality (H.264 0-51, default 18;\nVP9 0-63, default 31)",
     [](S& o, V v) {
         o.render_settings_given = true;
         // Only a lower bound of 0 is passed, since the highest quality number depends on the
         // codec.
         return parse_number<int32_t>(v, o.crf, 0);
     }},
    {"--preset", nullptr, "NAME",
     "with --render or --stream: H.264 speed preset (default veryfast)",
     [](S& o, V v) {
         o.render_settings_given = true;
         return set_text(o.preset, v);
     }},
    {"--data", nullptr, "DIR", "directory holding quild.dat and brimwhistle.mp3 (default .)",
     [](S& o, V v) { return set_text(o.data_dir, v); }},
    {"--soundtrack", nullptr, "FILE", "play FILE instead: mp3, WAV, FLAC, Ogg Vorbis or Opus",
     [](S& o, V v) { return set_text(o.soundtrack, v); }},
    {"--depth", nullptr, "32|24|16", "ask the display for that depth first",
     [](S& o, V v) {
         // The range check alone would take 20, so the value must also be one of the three depths.
         return parse_number<int32_t>(v, o.depth, 16, 32) &&
                (o.depth == 32 || o.depth == 24 || o.depth == 16);
     }},
    {"--start", nullptr, "TIME", "begin at this show time (seconds, MM:SS or HH:MM:SS, with .mmm)",
     [](S& o, V v) { return parse_show_time(v, o.start_time); }, kTimeHint},
    {"--end", nullptr, "TIME", "end at this show time",
     [](S& o, V v) { return parse_show_time(v, o.end_time); }, kTimeHint},
    {"--loop", nullptr, nullptr, "at the end, begin the show again (window and headless)",
     [](S& o, V) { return o.loop = true; }},
    {"--no-seek-cache", nullptr, nullptr, "keep no seek snapshots in ~/.cache/quild between runs",
     [](S& o, V) { return !(o.seek_cache = false); }},
    {"--export-web", nullptr, "DIR",
     "write the show as a web page into DIR (index.html, the program,\n"
     "the show's data and soundtrack); serve DIR with any web server",
     [](S& o, V v) { return set_text(o.export_web, v); }},
    {"--web-build", nullptr, "DIR",
     "with --export-web: the WebAssembly build to take (default build/web,\n"
     "which bash scripts/web makes)",
     [](S& o, V v) { return set_text(o.web_build, v); }},
    {"--check", nullptr, nullptr, "load the show as a run would, list every problem, play nothing",
     [](S& o, V) { return o.check = true; }},
    {"--score", nullptr, "FILE", "play the score in FILE instead of the pack's (a recording)",
     [](S& o, V v) { return set_text(o.score_file, v); }},
    {"--live", nullptr, nullptr, "keys and mouse play the show; F1 shows the overlay",
     [](S& o, V) { return o.live = true; }},
    {"--list-plugins", nullptr, nullptr,
     "list the frei0r plugins installed: kind, author, parameters, repeatable",
     [](S&, V) { return true; }, nullptr, CliAction::ListPlugins},
    {"--clip-params", nullptr, nullptr,
     "list the parameters of a video clip on a deck (param,DECK,INDEX,VALUE)",
     [](S&, V) { return true; }, nullptr, CliAction::ClipParams},
    {"--realtime", nullptr, nullptr,
     "with --headless: run on the real clock (a follower on a server)",
     [](S& o, V) { return o.realtime = true; }},
    {"--sync-offset", nullptr, "TIME",
     "add TIME to the followed source's time (may be negative: -0.040)",
     [](S& o, V v) {
         // The flag, not the value, records that the option was given, since an offset of 0 is a
         // valid value.
         o.sync_offset_given = true;
         return parse_signed_time(v, o.sync_offset);
     },
     kTimeHint},
    {"--freewheel", nullptr, "SECONDS",
     "run on this long after the source goes quiet, then hold (default 1)",
     [](S& o, V v) {
         // Read like --start, so "2.5" is taken as two and a half seconds.
         o.freewheel_given = true;
         return parse_show_time(v, o.freewheel_ms);
     },
     "write seconds, e.g. 1 or 2.5"},
    {"--timecode-fps", nullptr, "RATE",
     "the rate of --ltc-out and --mtc-out: 24, 25 (default), 29.97\n"
     "(drop-frame) or 30",
     [](S& o, V v) {
         // Marks the rate as given so a rule can ask for --ltc-out or --mtc-out alongside it.
         o.timecode_rate_given = true;
         return parse_timecode_rate(v, o.timecode_rate);
     },
     "write 24, 25, 29.97 or 30"},
    {"--help", "-h", nullptr, "print this text", [](S&, V) { return true; }, nullptr,
     CliAction::Help},
    {"--version", nullptr, nullptr, "print the version", [](S&, V) { return true; }, nullptr,
     CliAction::Version},
};

// Combinations of options that do not go together, checked once the whole
// line is read; the features add their own.
constexpr const char* kExportPlaysNothing =
    "--export-web writes a page and plays nothing; it takes --data, --soundtrack and --score";

// Each rule returns true when broken; broken_rule reports the first broken rule's message.
const OptionRule kRules[] = {
    {[](const S& o) { return o.start_time >= 0 && o.end_time >= 0 && o.end_time <= o.start_time; },
     "--end must come after --start"},
    {[](const S& o) { return !o.render_file.empty() && o.loop; },
     "--loop plays a show again and again; a render has one end"},
    {[](const S& o) { return !o.render_file.empty() && (o.headless || !o.record_file.empty()); },
     "--render runs on its own; it takes no --headless, --dump or --record"},
    {[](const S& o) {
         // stream_url is set by a feature's option, yet this core rule tests it.
         return o.render_settings_given && o.render_file.empty() && o.stream_url.empty();
     },
     "--size, --scale-filter, --crf and --preset go with --render or --stream"},
    {[](const S& o) {
         // A render plays the score as stored, so live input and OSC in or out have no place in
         // it.
         return !o.render_file.empty() && (o.live || o.osc_port != 0 || !o.osc_out.empty());
     },
     "--render plays the score and hears its soundtrack; it takes no --live, --osc or "
     "--osc-out"},
    {[](const S& o) { return o.realtime && !o.headless; }, "--realtime goes with --headless"},
    {[](const S& o) { return int(!o.ltc_in.empty()) + int(o.mtc_in) + int(o.link) > 1; },
     "the show follows one source: --ltc-in, --mtc-in or --link"},
    {[](const S& o) {
         // Headless runs on a virtual clock unless --realtime is given, and a follower needs the
         // real one.
         return (!o.ltc_in.empty() || o.mtc_in || o.link || o.link_lead) && o.headless &&
                !o.realtime;
     },
     "--ltc-in, --mtc-in and --link follow a real clock: with --headless, add --realtime"},
    {[](const S& o) {
         // A render keeps its own clock, so any timecode or Link follower, or a sync log, is
         // turned down.
         return !o.render_file.empty() &&
                (!o.ltc_in.empty() || o.mtc_in || o.link || o.link_lead || !o.sync_log.empty());
     },
     "--render runs on its own clock; it takes no --ltc-in, --mtc-in, --link or --sync-log"},
    {[](const S& o) {
         // Offset and freewheel only change how a followed source is read, so without one they
         // would do nothing.
         return (o.sync_offset_given || o.freewheel_given) && o.ltc_in.empty() && !o.mtc_in &&
                !o.link;
     },
     "--sync-offset and --freewheel go with --ltc-in, --mtc-in or --link"},
    {[](const S& o) { return o.timecode_rate_given && o.ltc_out.empty() && !o.mtc_out; },
     "--timecode-fps goes with --ltc-out or --mtc-out"},
    {[](const S& o) { return o.web_build != "build/web" && o.export_web.empty(); },
     "--web-build goes with --export-web"},
    {[](const S& o) {
         // A start or end of 0 or more counts as given, the same test the --end rule uses; unset
         // times are negative.
         return !o.export_web.empty() &&
                (o.headless || o.live || o.check || !o.render_file.empty() ||
                 o.start_time >= 0 || o.end_time >= 0 || o.loop);
     },
     kExportPlaysNothing},
    {[](const S& o) { return o.display_settings_given && (o.headless || !o.render_file.empty()); },
     "--scale and --display go with a screen or window, not --headless or --render"},
};

// Each row of the core and of every feature the build has, in the order the
// help lists them: the core's, the features', then help and version.
std::vector<const OptionRow*> all_options() {
    // The list is rebuilt on every call, and find_option calls it once per argument.
    std::vector<const OptionRow*> rows;
    for (const OptionRow& row : kOptions)
        if (row.action == CliAction::Run || row.action == CliAction::ListPlugins ||
            row.action == CliAction::ClipParams)
            rows.push_back(&row);
    // Feature rows come between the core's and help/version, so the help lists them in that place.
    for (const Feature* feature : built_in_features())
        for (const OptionRow& row : feature->options) rows.push_back(&row);
    for (const OptionRow& row : kOptions)
        if (row.action == CliAction::Help || row.action == CliAction::Version) rows.push_back(&row);
    return rows;
}

// The first row whose name or alias matches wins, so names are expected to be unique across core
// and features.
const OptionRow* find_option(std::string_view arg) {
    for (const OptionRow* row : all_options()) {
        if (arg == row->name || (row->alias != nullptr && arg == row->alias)) return row;
    }
    return nullptr;
}

// "link (install ableton-link-dev ...), osc (...)", or empty.
std::string absent_text() {
    // Entries are joined with "; ", and nothing is added before the first.
    std::string text;
    for (const AbsentFeature& absent : absent_features()) {
        if (!text.empty()) text += "; ";
        text.append(absent.name).append(" (").append(absent.needs).append(")");
    }
    return text;
}

// Each entry is the option, its alias and its value name, padded to the help column, then the help
// with each continuation line indented to that column.
std::string make_usage() {
    std::string text = kUsageHead;
    for (const OptionRow* row : all_options()) {
        std::string head = std::string("  ") + row->name;
        if (row->alias != nullptr) head.append(", ").append(row->alias);
        if (row->value != nullptr) head.append(" ").append(row->value);
        // "  --window" is 10 characters and is padded to 22; "  --timecode-fps RATE" is 21, so it
        // gets two spaces and its help starts at 23.
        head.resize(std::max(head.size() + 2, kHelpColumn), ' ');
        text += head;
        for (const char* c = row->help; *c != '\0'; ++c) {
            text += *c;
            if (*c == '\n') text.append(kHelpColumn, ' ');
        }
        text += '\n';
    }
    // The list of features left out of the build is appended only when there are some.
    if (const std::string absent = absent_text(); !absent.empty())
        text += "\nNot in this build: " + absent + "\n";
    return text;
}

// Core rules are checked before feature rules, so for a line that breaks both, the core's message
// is shown.
const char* broken_rule(const RunSettings& settings) {
    for (const OptionRule& rule : kRules)
        if (rule.broken(settings)) return rule.error;
    for (const Feature* feature : built_in_features())
        for (const OptionRule& rule : feature->rules)
            if (rule.broken(settings)) return rule.error;
    // A page runs none of the features: a map, OSC, a recording, Link,
    // timecode, outputs or a stream given with --export-web would be left
    // out of it without a word.
    if (!settings.export_web.empty())
        for (const Feature* feature : built_in_features())
            if (feature->wanted(settings)) return kExportPlaysNothing;
    return nullptr;
}

}  // namespace

// Exposes the whole core table, including the rows for help and version.
std::span<const OptionRow> core_options() {
    return kOptions;
}

// Built on first use and kept, since the tables do not change during a run.
const std::string& usage_text() {
    static const std::string text = make_usage();
    return text;
}

CliAction parse_command_line(int argc, const char* const* argv, RunSettings& settings,
                             std::string& error) {
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const OptionRow* row = find_option(arg);
        if (row == nullptr) {
            error = "unknown option " + std::string(arg);
            // An option of a feature this build left out is unknown here.
            if (const std::string absent = absent_text(); !absent.empty())
                error += " (not in this build: " + absent + ")";
            return CliAction::Bad;
        }
        // Actions like help end the parse at once, without reading the rest of the line.
        if (row->action != CliAction::Run) return row->action;
        std::string_view value;
        // A value name starting with '[' marks an optional value, left out when the option is last
        // or the next argument starts with '-'.
        const bool may_omit = row->value != nullptr && row->value[0] == '[';
        if (may_omit && (i + 1 >= argc || argv[i + 1][0] == '-')) {
            // The value left out: `apply` gets an empty one.
        } else if (row->value != nullptr) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return CliAction::Bad;
            }
            value = argv[++i];
        }
        // apply gets an empty value for options without one; a false return names the option, the
        // value and the row's hint if any.
        if (!row->apply(settings, value)) {
            error = "bad value for " + std::string(arg) + ": " + std::string(value);
            if (row->hint != nullptr) error.append(" (").append(row->hint).append(")");
            return CliAction::Bad;
        }
    }
    // Rules run only after every argument is applied, so the order of options on the line does not
    // matter to them.
    if (const char* broken = broken_rule(settings)) {
        error = broken;
        return CliAction::Bad;
    }
    return CliAction::Run;
}

}  // namespace quild::app
