#include "app/options.h"

#include "app/show_time.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace quild::app {

const char* const kUsage =
    "usage: quild [options]\n"
    "Plays the show in quild.dat with the soundtrack brimwhistle.mp3, full screen.\n"
    "\n"
    "  --window            play in a window\n"
    "  --headless          no display or sound; virtual clock\n"
    "  --fps N             headless timer rate (default 100) or render frame rate\n"
    "  --frames N          stop after N frames\n"
    "  --dump DIR          headless: write presented frames as PNG into DIR\n"
    "  --every K           with --dump: only every K-th frame (default 1)\n"
    "  --render FILE       render the show with its soundtrack: FILE.mp4 (H.264 + AAC),\n"
    "                      .mkv (H.264 + AAC), .webm (VP9 + Opus), .mov (ProRes + PCM), or\n"
    "                      DIR/ (PNG frames + soundtrack.wav in a new or empty folder)\n"
    "  --size WxH          with --render: picture size (default 640x480)\n"
    "  --scale-filter F    with --size: nearest (default, hard pixels) or lanczos (smooth)\n"
    "  --crf N             with --render: quality (H.264 0-51, default 18; VP9 0-63, default 31)\n"
    "  --preset NAME       with --render: H.264 speed preset (default veryfast)\n"
    "  --record FILE       write the score, recorded events included, when the show ends\n"
    "  --data DIR          directory holding quild.dat and brimwhistle.mp3 (default .)\n"
    "  --soundtrack FILE   play FILE instead: mp3, WAV, FLAC, Ogg Vorbis or Opus\n"
    "  --depth 32|24|16    ask the display for that depth first\n"
    "  --start TIME        begin at this show time (seconds, MM:SS or HH:MM:SS, with .mmm)\n"
    "  --end TIME          end at this show time\n"
    "  --loop              at the end, begin the show again (window and headless)\n"
    "  --no-seek-cache     keep no seek snapshots in ~/.cache/quild between runs\n"
    "  --cycle-log FILE    headless --loop: append frames, frame hash and memory of each cycle\n"
    "  --check             load the show as a run would, list every problem, play nothing\n"
    "  --score FILE        play the score in FILE instead of the pack's (a recording)\n"
    "  --live              keys and mouse play the show; F1 shows the overlay\n"
    "  --osc PORT          take OSC events on UDP PORT of 127.0.0.1\n"
    "  --osc-bind ADDR     with --osc: listen on ADDR instead (0.0.0.0: the whole network)\n"
    "  --help, --version\n";

namespace {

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

template <typename T>
bool parse_number(std::string_view text, T& out, T min_value) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min_value) return false;
    out = value;
    return true;
}

}  // namespace

CliAction parse_command_line(int argc, const char* const* argv, CliOptions& options,
                             std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return CliAction::Help;
        if (arg == "--version") return CliAction::Version;
        if (arg == "--window") {
            options.window = true;
            continue;
        }
        if (arg == "--headless") {
            options.headless = true;
            continue;
        }
        if (arg == "--loop") {
            options.loop = true;
            continue;
        }
        if (arg == "--check") {
            options.check = true;
            continue;
        }
        if (arg == "--no-seek-cache") {
            options.seek_cache = false;
            continue;
        }
        if (arg == "--live") {
            options.live = true;
            continue;
        }

        static constexpr const char* kWithValue[] = {
            "--fps",   "--frames",       "--dump",      "--every",      "--render",
            "--record", "--data",        "--depth",     "--start",      "--end",
            "--cycle-log", "--soundtrack", "--size",    "--scale-filter", "--crf",
            "--preset", "--score",       "--osc",       "--osc-bind"};
        bool known = false;
        for (const char* name : kWithValue) known = known || arg == name;
        if (!known) {
            error = "unknown option " + std::string(arg);
            return CliAction::Bad;
        }
        if (i + 1 >= argc) {
            error = std::string(arg) + " needs a value";
            return CliAction::Bad;
        }
        std::string_view value = argv[++i];
        bool ok = true;
        if (arg == "--fps") {
            ok = parse_number<int32_t>(value, options.fps, 1) && options.fps <= 1000;
        } else if (arg == "--frames") {
            ok = parse_number<uint64_t>(value, options.frames, 1);
        } else if (arg == "--every") {
            ok = parse_number<uint32_t>(value, options.every, 1);
        } else if (arg == "--start") {
            ok = parse_show_time(value, options.start_time);
        } else if (arg == "--end") {
            ok = parse_show_time(value, options.end_time);
        } else if (arg == "--size") {
            ok = parse_size(value, options.render_width, options.render_height);
            options.render_settings_given = true;
        } else if (arg == "--scale-filter") {
            ok = value == "nearest" || value == "lanczos";
            options.scale_filter = value;
            options.render_settings_given = true;
        } else if (arg == "--crf") {
            ok = parse_number<int32_t>(value, options.crf, 0);
            options.render_settings_given = true;
        } else if (arg == "--preset") {
            ok = !value.empty();
            options.preset = value;
            options.render_settings_given = true;
        } else if (arg == "--osc") {
            ok = parse_number<int32_t>(value, options.osc_port, 1) && options.osc_port <= 65535;
        } else if (arg == "--depth") {
            ok = parse_number<int32_t>(value, options.depth, 16) &&
                 (options.depth == 32 || options.depth == 24 || options.depth == 16);
        } else {
            ok = !value.empty();
            if (arg == "--dump") options.dump_dir = value;
            if (arg == "--render") options.render_file = value;
            if (arg == "--record") options.record_file = value;
            if (arg == "--data") options.data_dir = value;
            if (arg == "--cycle-log") options.cycle_log = value;
            if (arg == "--soundtrack") options.soundtrack = value;
            if (arg == "--score") options.score_file = value;
            if (arg == "--osc-bind") {
                options.osc_bind = value;
                options.osc_bind_given = true;
            }
        }
        if (!ok) {
            error = "bad value for " + std::string(arg) + ": " + std::string(value);
            if (arg == "--start" || arg == "--end")
                error += " (write seconds, MM:SS or HH:MM:SS, e.g. 90, 1:30 or 1:30.250)";
            return CliAction::Bad;
        }
    }
    // Dumping frames only makes sense without a real display.
    if (!options.dump_dir.empty()) options.headless = true;
    if (options.start_time >= 0 && options.end_time >= 0 && options.end_time <= options.start_time) {
        error = "--end must come after --start";
        return CliAction::Bad;
    }
    if (!options.cycle_log.empty() && (!options.headless || !options.loop)) {
        error = "--cycle-log logs the cycles of a --headless --loop run";
        return CliAction::Bad;
    }
    if (!options.render_file.empty() && options.loop) {
        error = "--loop plays a show again and again; a render has one end";
        return CliAction::Bad;
    }
    if (!options.render_file.empty() && (options.headless || !options.record_file.empty())) {
        error = "--render runs on its own; it takes no --headless, --dump or --record";
        return CliAction::Bad;
    }
    if (options.render_settings_given && options.render_file.empty()) {
        error = "--size, --scale-filter, --crf and --preset go with --render";
        return CliAction::Bad;
    }
    if (!options.render_file.empty() && (options.live || options.osc_port != 0)) {
        error = "--render plays the score alone; it takes no --live or --osc";
        return CliAction::Bad;
    }
    if (options.osc_bind_given && options.osc_port == 0) {
        error = "--osc-bind needs --osc PORT";
        return CliAction::Bad;
    }
    return CliAction::Run;
}

}  // namespace quild::app
