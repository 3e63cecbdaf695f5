#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "app/show_time.h"
#include "app/timecode_outs.h"

namespace quild::app {

namespace {

constexpr const char* kUsageHead =
    "usage: quild [options]\n"
    "Plays the show in quild.dat with the soundtrack brimwhistle.mp3, full screen.\n"
    "\n";
constexpr size_t kHelpColumn = 22;  // where the help text of each option starts

// "1280x960" into width and height.
bool parse_size(std::string_view text, int32_t& width, int32_t& height) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    int32_t w = 0, h = 0;
    auto [end_w, ec_w] = std::from_chars(text.data(), text.data() + x, w);
    auto [end_h, ec_h] = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    if (ec_w != std::errc() || end_w != text.data() + x || ec_h != std::errc() ||
        end_h != text.data() + text.size() || w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

// A whole decimal number of at least `min_value` and at most `max_value`.
template <typename T>
bool parse_number(std::string_view text, T& out, T min_value, T max_value) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min_value ||
        value > max_value)
        return false;
    out = value;
    return true;
}

template <typename T>
bool parse_number(std::string_view text, T& out, T min_value) {
    return parse_number(text, out, min_value, std::numeric_limits<T>::max());
}

bool set_text(std::string& field, std::string_view value) {
    field = value;
    return !value.empty();
}

constexpr const char* kTimeHint = "write seconds, MM:SS or HH:MM:SS, e.g. 90, 1:30 or 1:30.250";

// A show time that may be negative: "-0.040", "1:00:00".
bool parse_signed_time(std::string_view text, int32_t& ms) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (!parse_show_time(text, ms)) return false;
    if (negative) ms = -ms;
    return true;
}

// "24", "25", "29.97" (drop-frame) or "30".
bool parse_timecode_rate(std::string_view text, sync::TimecodeRate& rate) {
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

using O = CliOptions;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--window", nullptr, nullptr, "play in a window", [](O& o, V) { return o.window = true; }},
    {"--scale", nullptr, "MODE",
     "how the picture fills the screen: fit (default: as large as it\n"
     "fits) or integer (whole factors only: even pixels, wider bars)",
     [](O& o, V v) {
         o.display_settings_given = true;
         o.scale = v == "integer" ? platform::ScaleMode::Integer : platform::ScaleMode::Fit;
         return v == "integer" || v == "fit";
     },
     "write integer or fit"},
    {"--display", nullptr, "N", "show on monitor N (0 is the first; default 0)",
     [](O& o, V v) {
         o.display_settings_given = true;
         return parse_number<int32_t>(v, o.display, 0, 63);
     },
     "write a monitor number: 0 is the first"},
    {"--headless", nullptr, nullptr, "no display or sound; virtual clock",
     [](O& o, V) { return o.headless = true; }},
    {"--fps", nullptr, "N", "headless timer rate (default 100) or render frame rate",
     [](O& o, V v) { return parse_number<int32_t>(v, o.fps, 1, 1000); }},
    {"--frames", nullptr, "N", "stop after N frames",
     [](O& o, V v) { return parse_number<uint64_t>(v, o.frames, 1); }},
    {"--dump", nullptr, "DIR", "headless: write presented frames as PNG into DIR",
     // Dumping frames only makes sense without a real display.
     [](O& o, V v) { return o.headless = set_text(o.dump_dir, v); }},
    {"--every", nullptr, "K", "with --dump: only every K-th frame (default 1)",
     [](O& o, V v) { return parse_number<uint32_t>(v, o.every, 1); }},
    {"--render", nullptr, "FILE",
     "render the show with its soundtrack: FILE.mp4 (H.264 + AAC),\n"
     ".mkv (H.264 + AAC), .webm (VP9 + Opus), .mov (ProRes + PCM), or\n"
     "DIR/ (PNG frames + soundtrack.wav in a new or empty folder)",
     [](O& o, V v) { return set_text(o.render_file, v); }},
    {"--size", nullptr, "WxH", "with --render: picture size (default 640x480)",
     [](O& o, V v) {
         o.render_settings_given = true;
         return parse_size(v, o.render_width, o.render_height);
     }},
    {"--scale-filter", nullptr, "F",
     "with --size: nearest (default, hard pixels) or lanczos (smooth)",
     [](O& o, V v) {
         o.render_settings_given = true;
         o.scale_filter = v;
         return v == "nearest" || v == "lanczos";
     }},
    {"--crf", nullptr, "N", "with --render: quality (H.264 0-51, default 18; VP9 0-63, default 31)",
     [](O& o, V v) {
         o.render_settings_given = true;
         return parse_number<int32_t>(v, o.crf, 0);
     }},
    {"--preset", nullptr, "NAME", "with --render: H.264 speed preset (default veryfast)",
     [](O& o, V v) {
         o.render_settings_given = true;
         return set_text(o.preset, v);
     }},
    {"--record", nullptr, "FILE",
     "write the score, recorded events included, to FILE and keep it\n"
     "current during the run (rewritten within half a second of a change)",
     [](O& o, V v) { return set_text(o.record_file, v); }},
    {"--data", nullptr, "DIR", "directory holding quild.dat and brimwhistle.mp3 (default .)",
     [](O& o, V v) { return set_text(o.data_dir, v); }},
    {"--soundtrack", nullptr, "FILE", "play FILE instead: mp3, WAV, FLAC, Ogg Vorbis or Opus",
     [](O& o, V v) { return set_text(o.soundtrack, v); }},
    {"--depth", nullptr, "32|24|16", "ask the display for that depth first",
     [](O& o, V v) {
         return parse_number<int32_t>(v, o.depth, 16, 32) &&
                (o.depth == 32 || o.depth == 24 || o.depth == 16);
     }},
    {"--start", nullptr, "TIME", "begin at this show time (seconds, MM:SS or HH:MM:SS, with .mmm)",
     [](O& o, V v) { return parse_show_time(v, o.start_time); }, kTimeHint},
    {"--end", nullptr, "TIME", "end at this show time",
     [](O& o, V v) { return parse_show_time(v, o.end_time); }, kTimeHint},
    {"--loop", nullptr, nullptr, "at the end, begin the show again (window and headless)",
     [](O& o, V) { return o.loop = true; }},
    {"--no-seek-cache", nullptr, nullptr, "keep no seek snapshots in ~/.cache/quild between runs",
     [](O& o, V) { return !(o.seek_cache = false); }},
    {"--cycle-log", nullptr, "FILE",
     "headless --loop: append frames, frame hash and memory of each cycle",
     [](O& o, V v) { return set_text(o.cycle_log, v); }},
    {"--export-web", nullptr, "DIR",
     "write the show as a web page into DIR (index.html, the program,\n"
     "the show's data and soundtrack); serve DIR with any web server",
     [](O& o, V v) { return set_text(o.export_web, v); }},
    {"--web-build", nullptr, "DIR",
     "with --export-web: the WebAssembly build to take (default build/web,\n"
     "which bash scripts/web makes)",
     [](O& o, V v) { return set_text(o.web_build, v); }},
    {"--check", nullptr, nullptr, "load the show as a run would, list every problem, play nothing",
     [](O& o, V) { return o.check = true; }},
    {"--score", nullptr, "FILE", "play the score in FILE instead of the pack's (a recording)",
     [](O& o, V v) { return set_text(o.score_file, v); }},
    {"--live", nullptr, nullptr, "keys and mouse play the show; F1 shows the overlay",
     [](O& o, V) { return o.live = true; }},
    {"--osc", nullptr, "PORT", "take OSC events on UDP PORT of 127.0.0.1",
     [](O& o, V v) { return parse_number<int32_t>(v, o.osc_port, 1, 65535); }},
    {"--osc-bind", nullptr, "ADDR",
     "with --osc: listen on ADDR instead (0.0.0.0: the whole network)",
     [](O& o, V v) {
         o.osc_bind_given = true;
         return set_text(o.osc_bind, v);
     }},
    {"--map", nullptr, "FILE",
     "controller map: rules from MIDI and OSC messages to events\n"
     "(with --check: check the map as well)",
     [](O& o, V v) { return set_text(o.map_file, v); }},
    {"--osc-out", nullptr, "HOST:PORT",
     "send the show's time, fader, transition, decks and events as OSC\n"
     "to HOST:PORT (UDP; a numeric address or a host name)",
     [](O& o, V v) {
         const size_t colon = v.rfind(':');
         int32_t port = 0;
         return colon != V::npos && colon > 0 &&
                parse_number<int32_t>(v.substr(colon + 1), port, 1, 65535) &&
                set_text(o.osc_out, v);
     },
     "write HOST:PORT, e.g. 127.0.0.1:9001"},
    {"--list-plugins", nullptr, nullptr,
     "list the frei0r plugins installed: kind, author, parameters, repeatable",
     [](O&, V) { return true; }, nullptr, CliAction::ListPlugins},
    {"--realtime", nullptr, nullptr,
     "with --headless: run on the real clock (a follower on a server)",
     [](O& o, V) { return o.realtime = true; }},
    {"--ltc-in", nullptr, "SOURCE",
     "follow SMPTE LTC (24, 25, 29.97 drop-frame, 30 fps) from an audio\n"
     "file (WAV, FLAC; read in real time) or an audio capture device",
     [](O& o, V v) { return set_text(o.ltc_in, v); }},
    {"--mtc-in", nullptr, nullptr,
     "follow MIDI timecode (quarter frames, Full Frame) from the MIDI\n"
     "inputs and from /quild/midi/raw over --osc",
     [](O& o, V) { return o.mtc_in = true; }},
    {"--link", nullptr, nullptr,
     "follow the Ableton Link session on the local network: the beats\n"
     "since it started playing are the show position, its tempo the speed",
     [](O& o, V) { return o.link = true; }},
    {"--link-lead", nullptr, nullptr,
     "lead the Link session: it plays from \"now minus the show position\",\n"
     "with the show's beats on its bars; the show's end stops it",
     [](O& o, V) { return o.link_lead = true; }},
    {"--link-bpm", nullptr, "BPM",
     "the show's tempo on Link (default 120; the same on every machine)",
     [](O& o, V v) {
         o.link_bpm_given = true;
         return parse_number(v, o.link_bpm, 20.0, 999.0);
     },
     "write beats per minute from 20 to 999, e.g. 120 or 128.5"},
    {"--sync-offset", nullptr, "TIME",
     "add TIME to the followed source's time (may be negative: -0.040)",
     [](O& o, V v) {
         o.sync_offset_given = true;
         return parse_signed_time(v, o.sync_offset);
     },
     kTimeHint},
    {"--freewheel", nullptr, "SECONDS",
     "run on this long after the source goes quiet, then hold (default 1)",
     [](O& o, V v) {
         o.freewheel_given = true;
         return parse_show_time(v, o.freewheel_ms);
     },
     "write seconds, e.g. 1 or 2.5"},
    {"--sync-log", nullptr, "FILE", "write MONOTONIC_US SHOW_MS STATE for each presented frame",
     [](O& o, V v) { return set_text(o.sync_log, v); }},
    {"--ltc-out", nullptr, "SINK",
     "send the show's time as SMPTE LTC: to an audio output device, or\n"
     "into FILE.wav (with --render or --headless: sample-exact)",
     [](O& o, V v) { return set_text(o.ltc_out, v); }},
    {"--mtc-out", nullptr, nullptr,
     "send the show's time as MIDI timecode on the virtual MIDI port\n"
     "\"quild\" (quarter frames, a Full Frame at every jump)",
     [](O& o, V) { return o.mtc_out = true; }},
    {"--timecode-fps", nullptr, "RATE",
     "the rate of --ltc-out and --mtc-out: 24, 25 (default), 29.97\n"
     "(drop-frame) or 30",
     [](O& o, V v) {
         o.timecode_rate_given = true;
         return parse_timecode_rate(v, o.timecode_rate);
     },
     "write 24, 25, 29.97 or 30"},
    {"--help", "-h", nullptr, "print this text", [](O&, V) { return true; }, nullptr,
     CliAction::Help},
    {"--version", nullptr, nullptr, "print the version", [](O&, V) { return true; }, nullptr,
     CliAction::Version},
};

// Options that do not go together, checked once the whole line is read.
struct OptionRule {
    bool (*broken)(const CliOptions& o);
    const char* error;
};

const OptionRule kRules[] = {
    {[](const O& o) { return o.start_time >= 0 && o.end_time >= 0 && o.end_time <= o.start_time; },
     "--end must come after --start"},
    {[](const O& o) { return !o.cycle_log.empty() && (!o.headless || !o.loop); },
     "--cycle-log logs the cycles of a --headless --loop run"},
    {[](const O& o) { return !o.render_file.empty() && o.loop; },
     "--loop plays a show again and again; a render has one end"},
    {[](const O& o) { return !o.render_file.empty() && (o.headless || !o.record_file.empty()); },
     "--render runs on its own; it takes no --headless, --dump or --record"},
    {[](const O& o) { return o.render_settings_given && o.render_file.empty(); },
     "--size, --scale-filter, --crf and --preset go with --render"},
    {[](const O& o) {
         return !o.render_file.empty() &&
                (o.live || o.osc_port != 0 || !o.map_file.empty() || !o.osc_out.empty());
     },
     "--render plays the score alone; it takes no --live, --osc, --map or --osc-out"},
    {[](const O& o) { return o.osc_bind_given && o.osc_port == 0; }, "--osc-bind needs --osc PORT"},
    {[](const O& o) { return o.realtime && !o.headless; }, "--realtime goes with --headless"},
    {[](const O& o) { return int(!o.ltc_in.empty()) + int(o.mtc_in) + int(o.link) > 1; },
     "the show follows one source: --ltc-in, --mtc-in or --link"},
    {[](const O& o) { return o.link_lead && (o.link || !o.ltc_in.empty() || o.mtc_in); },
     "--link-lead leads from the show's own clock; it follows no --link, --ltc-in or --mtc-in"},
    {[](const O& o) { return o.link_bpm_given && !o.link && !o.link_lead; },
     "--link-bpm goes with --link or --link-lead"},
    {[](const O& o) {
         return (!o.ltc_in.empty() || o.mtc_in || o.link || o.link_lead) && o.headless &&
                !o.realtime;
     },
     "--ltc-in, --mtc-in and --link follow a real clock: with --headless, add --realtime"},
    {[](const O& o) {
         return !o.render_file.empty() &&
                (!o.ltc_in.empty() || o.mtc_in || o.link || o.link_lead || !o.sync_log.empty());
     },
     "--render runs on its own clock; it takes no --ltc-in, --mtc-in, --link or --sync-log"},
    {[](const O& o) {
         return (o.sync_offset_given || o.freewheel_given) && o.ltc_in.empty() && !o.mtc_in &&
                !o.link;
     },
     "--sync-offset and --freewheel go with --ltc-in, --mtc-in or --link"},
    {[](const O& o) { return o.timecode_rate_given && o.ltc_out.empty() && !o.mtc_out; },
     "--timecode-fps goes with --ltc-out or --mtc-out"},
    {[](const O& o) { return o.mtc_out && !o.render_file.empty(); },
     "--mtc-out plays along in real time; a render writes LTC with --ltc-out FILE.wav"},
    {[](const O& o) {
         const bool virtual_clock = !o.render_file.empty() || (o.headless && !o.realtime);
         return !o.ltc_out.empty() && is_wav_path(o.ltc_out) != virtual_clock;
     },
     "--ltc-out writes FILE.wav with --render or --headless, and plays to an audio "
     "output device on the real clock"},
    {[](const O& o) { return o.web_build != "build/web" && o.export_web.empty(); },
     "--web-build goes with --export-web"},
    {[](const O& o) {
         return !o.export_web.empty() &&
                (o.headless || o.live || o.check || !o.render_file.empty() ||
                 !o.record_file.empty() || o.start_time >= 0 || o.end_time >= 0 || o.loop ||
                 !o.ltc_out.empty() || o.mtc_out || o.link || o.link_lead);
     },
     "--export-web writes a page and plays nothing; it takes --data, --soundtrack and --score"},
    {[](const O& o) { return o.display_settings_given && (o.headless || !o.render_file.empty()); },
     "--scale and --display go with a screen or window, not --headless or --render"},
};

const OptionRow* find_option(std::string_view arg) {
    for (const OptionRow& row : kOptions) {
        if (arg == row.name || (row.alias != nullptr && arg == row.alias)) return &row;
    }
    return nullptr;
}

std::string make_usage() {
    std::string text = kUsageHead;
    for (const OptionRow& row : kOptions) {
        std::string head = std::string("  ") + row.name;
        if (row.alias != nullptr) head.append(", ").append(row.alias);
        if (row.value != nullptr) head.append(" ").append(row.value);
        head.resize(std::max(head.size() + 2, kHelpColumn), ' ');
        text += head;
        for (const char* c = row.help; *c != '\0'; ++c) {
            text += *c;
            if (*c == '\n') text.append(kHelpColumn, ' ');
        }
        text += '\n';
    }
    return text;
}

}  // namespace

std::span<const OptionRow> option_table() {
    return kOptions;
}

const std::string& usage_text() {
    static const std::string text = make_usage();
    return text;
}

CliAction parse_command_line(int argc, const char* const* argv, CliOptions& options,
                             std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const OptionRow* row = find_option(arg);
        if (row == nullptr) {
            error = "unknown option " + std::string(arg);
            return CliAction::Bad;
        }
        if (row->action != CliAction::Run) return row->action;
        std::string_view value;
        if (row->value != nullptr) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return CliAction::Bad;
            }
            value = argv[++i];
        }
        if (!row->apply(options, value)) {
            error = "bad value for " + std::string(arg) + ": " + std::string(value);
            if (row->hint != nullptr) error.append(" (").append(row->hint).append(")");
            return CliAction::Bad;
        }
    }
    for (const OptionRule& rule : kRules) {
        if (rule.broken(options)) {
            error = rule.error;
            return CliAction::Bad;
        }
    }
    return CliAction::Run;
}

}  // namespace quild::app
