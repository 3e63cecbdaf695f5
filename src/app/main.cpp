// quild: plays a show, or renders it headless or to a video file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/check.h"
#include "app/cycle_log.h"
#include "app/export_web.h"
#include "app/list_plugins.h"
#include "app/map_check.h"
#include "app/options.h"
#include "app/timecode_outs.h"
#include "effects/effects.h"
#include "events/sequence.h"
#include "live/record_writer.h"
#include "media/png_frames.h"
#include "platform/backend.h"
#include "platform/headless/frame_sink.h"
#include "platform/osc_sender.h"
#include "render/render.h"
#include "resources/frei0r/frei0r_catalog.h"
#include "shell/run.h"
#include "shell/seek.h"
#include "shell/stop_signal.h"
#include "show/controller_echo.h"
#include "show/engine.h"
#include "show/live_sources.h"
#ifdef QUILD_HAVE_OSC
#include "platform/osc/osc_receiver.h"
#endif
#include "sync/mtc_source.h"
#ifdef QUILD_HAVE_LINK
#include "sync/link/link_leader.h"
#include "sync/link/link_source.h"
#endif
#ifdef QUILD_HAVE_LTC
#include "sync/ltc/ltc_capture_source.h"
#include "sync/ltc/ltc_file_source.h"
#endif

namespace {

using quild::app::CliOptions;

constexpr const char* kVersion = "0.1.0";

std::string in_data_dir(const CliOptions& cli, const char* name) {
    return (std::filesystem::path(cli.data_dir) / name).string();
}

// `said` is true when the running show's writer already named the failure.
bool write_record(const quild::Engine& engine, const std::string& path, bool said) {
    std::string error;
    if (quild::write_file_atomically(path, quild::sequence_to_text(engine.sequence), error)) {
        return true;
    }
    if (!said) std::fprintf(stderr, "quild: %s\n", error.c_str());
    return false;
}

// OSC events and controller changes for the engine's live queue and MIDI
// queue. Only loopback addresses keep the port to this machine.
#ifdef QUILD_HAVE_OSC
bool open_osc(const CliOptions& cli, quild::Engine& engine, quild::platform::OscReceiver& osc) {
    quild::platform::OscHandlers handlers;
    handlers.user = &engine;
    handlers.event = quild::osc_event;
    handlers.controller = quild::osc_controller;
    handlers.raw_midi = quild::osc_raw_midi;
    handlers.control = quild::osc_control;
    handlers.ignored = quild::osc_ignored;
    std::string error;
    if (!osc.open(cli.osc_bind, static_cast<uint16_t>(cli.osc_port), handlers, error)) {
        std::fprintf(stderr, "quild: %s\n", error.c_str());
        return false;
    }
    engine.live.osc_address = cli.osc_bind + ":" + std::to_string(osc.port());
    if (cli.osc_bind.rfind("127.", 0) != 0 && cli.osc_bind != "::1") {
        std::fprintf(stderr, "quild: warning: OSC port %s is open to the network\n",
                     engine.live.osc_address.c_str());
    }
    return true;
}
#endif

// The backend a run plays on: the headless one when asked for, otherwise the
// first one that can show the show to a person here. Null (with a message)
// when there is none.
const quild::platform::Backend* choose_backend(const CliOptions& cli) {
    namespace platform = quild::platform;
    const auto backends = platform::built_in_backends();
    if (cli.headless) {
        const platform::Backend* headless = platform::find_backend(backends, "headless");
        if (headless == nullptr) std::fputs("quild: built without the headless backend\n", stderr);
        return headless;
    }
    const platform::BackendChoice choice = platform::choose_interactive(backends);
    if (choice.backend == nullptr) {
        if (choice.reason != nullptr) {
            std::fprintf(stderr,
                         "quild: %s; use --headless (with --dump DIR) or --render FILE.mp4\n",
                         choice.reason);
        } else {
            std::fputs("quild: built without a display backend; use --headless or --render\n",
                       stderr);
        }
    }
    return choice.backend;
}

#ifdef QUILD_HAVE_LTC
// LTC from a file when SOURCE names one, otherwise from the audio input
// device of that name (through the first backend that has audio input).
std::unique_ptr<quild::sync::TimeSource> open_ltc(const CliOptions& cli, std::string& error) {
    quild::sync::LtcTrackerRules rules;
    rules.freewheel_us = int64_t(cli.freewheel_ms) * 1000;
    std::error_code ec;
    if (std::filesystem::is_regular_file(cli.ltc_in, ec)) {
        auto file = std::make_unique<quild::sync::LtcFileSource>();
        if (!file->open(cli.ltc_in, rules, error)) return nullptr;
        return file;
    }
    for (const quild::platform::Backend* backend : quild::platform::built_in_backends()) {
        if (backend->open_capture == nullptr) continue;
        auto capture = backend->open_capture(cli.ltc_in, error);
        if (!capture) return nullptr;
        return std::make_unique<quild::sync::LtcCaptureSource>(std::move(capture), rules);
    }
    error = cli.ltc_in + " is no file, and this build reads no audio input devices";
    return nullptr;
}
#endif

int play(const CliOptions& cli) {
    auto engine = std::make_unique<quild::Engine>();
    engine->pack.path = in_data_dir(cli, "quild.dat");

    quild::ShowOptions show;
    show.soundtrack = cli.soundtrack.empty() ? in_data_dir(cli, "brimwhistle.mp3") : cli.soundtrack;
    show.preferred_depth = cli.depth;
    show.max_frames = cli.frames;
    show.start_time = cli.start_time;
    show.stop_time = cli.end_time;
    show.loop = cli.loop;
    // Rehearsal keys in a window, unless a performance is being played or
    // recorded: a jump would throw away what was recorded after its target.
    show.rehearse = !cli.headless && !cli.live && cli.record_file.empty();
    // Snapshots are kept per pack: a score from a file keeps none on disk.
    const bool follows = !cli.ltc_in.empty() || cli.mtc_in || cli.link;
    if (cli.seek_cache && (cli.start_time > 0 || show.rehearse || follows) &&
        cli.score_file.empty()) {
        // Snapshots belong to one frame rate: the headless timer's, or the
        // 10 ms timer of a real display (and of a headless run on the real clock).
        const int32_t grid_fps = cli.headless && !cli.realtime && cli.fps > 0 ? cli.fps : 100;
        show.seek_store = quild::seek_store_directory(engine->pack.path, grid_fps);
    }
    show.score_file = cli.score_file;
    engine->live.keys = cli.live;
    // The overlay is for a person at a display, never for dumped frames.
    engine->live.overlay_allowed = cli.live && !cli.headless;

    // A bad map stops the show before anything opens. A live show may start
    // from a map that does not exist yet: learning (F12) writes it.
    if (!cli.map_file.empty()) {
        std::vector<std::string> problems;
        quild::Frei0rCatalog plugins = quild::find_frei0r_plugins();
        const auto names = quild::app::score_names(quild::default_effect_table(), &plugins);
        std::error_code ec;
        const bool absent = cli.live && !std::filesystem::exists(cli.map_file, ec);
        if (!absent &&
            !quild::app::read_control_map(cli.map_file, names, engine->controls, problems)) {
            for (const std::string& line : problems)
                std::fprintf(stderr, "quild: %s\n", line.c_str());
            return 1;
        }
        // The map reads notes, programs and pitch bend, not only controllers.
        engine->midi_queue.channel_messages = true;
        if (cli.live) {
            engine->live.map_file = cli.map_file;
            // Values go back to the controller on the virtual port's output.
            quild::plan_controller_echo(engine->controller_echo, engine->controls, engine->learned);
        }
    }

    // Feedback to a control surface: resolved once, here.
    quild::platform::OscSender feedback;
    if (!cli.osc_out.empty()) {
        std::string error;
        if (!feedback.open(cli.osc_out, error)) {
            std::fprintf(stderr, "quild: %s\n", error.c_str());
            return 1;
        }
        engine->feedback.out = &feedback;
    }

    const quild::platform::Backend* backend = choose_backend(cli);
    if (backend == nullptr) return 1;
    quild::platform::BackendSettings settings;
    settings.window = cli.window;
    settings.scale = cli.scale;
    settings.display = cli.display;
    settings.preferred_depth = cli.depth;
    // MIDI timecode out goes to the virtual port's output side.
    settings.virtual_midi_port = cli.live || cli.mtc_out;
    settings.midi_system = cli.mtc_in;
    if (cli.fps > 0) settings.fps = cli.fps;
    settings.realtime = cli.realtime;

    // The time source the show follows, and the log of presented frames.
#ifdef QUILD_HAVE_LTC
    std::unique_ptr<quild::sync::TimeSource> ltc;
    if (!cli.ltc_in.empty()) {
        std::string error;
        ltc = open_ltc(cli, error);
        if (!ltc) {
            std::fprintf(stderr, "quild: %s\n", error.c_str());
            return 1;
        }
        show.sync_source = ltc.get();
        show.sync_offset_ms = cli.sync_offset;
    }
#else
    if (!cli.ltc_in.empty()) {
        std::fputs("quild: built without LTC (libltc); --ltc-in is not available\n", stderr);
        return 1;
    }
#endif
    // MIDI timecode: the MIDI queue hands it the system messages of the
    // ports and of OSC, which open later.
    std::unique_ptr<quild::sync::MtcSource> mtc;
    if (cli.mtc_in) {
        quild::sync::MtcTrackerRules rules;
        rules.freewheel_us = int64_t(cli.freewheel_ms) * 1000;
        mtc = std::make_unique<quild::sync::MtcSource>(rules);
        engine->midi_queue.system_bytes = quild::sync::take_mtc_bytes;
        engine->midi_queue.system_user = mtc.get();
        show.sync_source = mtc.get();
        show.sync_offset_ms = cli.sync_offset;
    }
    // Link: a follower takes the session's phase as its show time; a leader
    // sets it from its own.
#ifdef QUILD_HAVE_LINK
    std::unique_ptr<quild::sync::LinkSource> link_source;
    std::unique_ptr<quild::sync::LinkLeader> link_leader;
    if (cli.link) {
        quild::sync::LinkTrackerRules rules;
        rules.freewheel_us = int64_t(cli.freewheel_ms) * 1000;
        link_source = std::make_unique<quild::sync::LinkSource>(cli.link_bpm, rules);
        show.sync_source = link_source.get();
        show.sync_offset_ms = cli.sync_offset;
    }
    if (cli.link_lead) {
        link_leader = std::make_unique<quild::sync::LinkLeader>(cli.link_bpm);
        show.sync_lead = link_leader.get();
    }
#else
    if (cli.link || cli.link_lead) {
        std::fputs(
            "quild: built without Ableton Link; install ableton-link-dev (scripts/setup) "
            "and build again for --link\n",
            stderr);
        return 1;
    }
#endif
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> sync_log(nullptr, std::fclose);
    if (!cli.sync_log.empty()) {
        sync_log.reset(std::fopen(cli.sync_log.c_str(), "w"));
        if (!sync_log) {
            std::fprintf(stderr, "quild: cannot write %s: %s\n", cli.sync_log.c_str(),
                         std::strerror(errno));
            return 1;
        }
        show.sync_log = sync_log.get();
    }

    std::unique_ptr<quild::sync::TimecodeOut> ltc_out;
    if (!cli.ltc_out.empty()) {
        std::string error;
        ltc_out = quild::app::open_ltc_out(cli.ltc_out, cli.timecode_rate, error);
        if (!ltc_out) {
            std::fprintf(stderr, "quild: %s\n", error.c_str());
            return 1;
        }
        show.timecode_outs[1] = ltc_out.get();
    }

    // Frames of an off-screen display: PNG files, and the cycle log.
    std::unique_ptr<quild::platform::FrameSink> sink;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> cycle_file(nullptr, std::fclose);
    std::unique_ptr<quild::app::CycleLogSink> cycle_sink;
    if (cli.headless) {
        if (!cli.dump_dir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(cli.dump_dir, ec);
            if (ec) {
                std::fprintf(stderr, "quild: cannot create %s: %s\n", cli.dump_dir.c_str(),
                             ec.message().c_str());
                return 1;
            }
            sink = quild::media::make_png_sink(cli.dump_dir, cli.every);
        }
        settings.sink = sink.get();
        if (!cli.cycle_log.empty()) {
            cycle_file.reset(std::fopen(cli.cycle_log.c_str(), "a"));
            if (!cycle_file) {
                std::fprintf(stderr, "quild: cannot write %s: %s\n", cli.cycle_log.c_str(),
                             std::strerror(errno));
                return 1;
            }
            cycle_sink =
                std::make_unique<quild::app::CycleLogSink>(*engine, cycle_file.get(), sink.get());
            settings.sink = cycle_sink.get();
        }
    }
    std::unique_ptr<quild::platform::Platform> platform = backend->open(settings);
    std::unique_ptr<quild::sync::TimecodeOut> mtc_out;
    if (cli.mtc_out) {
        mtc_out = quild::app::open_mtc_out(platform->midi(), cli.timecode_rate);
        show.timecode_outs[0] = mtc_out.get();
    }

#ifdef QUILD_HAVE_OSC
    quild::platform::OscReceiver osc;
    if (cli.osc_port != 0 && !open_osc(cli, *engine, osc)) return 1;
#else
    if (cli.osc_port != 0) {
        std::fputs("quild: built without OSC (liblo); --osc is not available\n", stderr);
        return 1;
    }
#endif
    // The record file is kept a complete score while the show runs.
    std::unique_ptr<quild::RecordWriter> recorder;
    if (!cli.record_file.empty()) {
        recorder = std::make_unique<quild::RecordWriter>(cli.record_file);
        engine->live.recorder = recorder.get();
    }

    int status = quild::run_show(*engine, *platform, show);
#ifdef QUILD_HAVE_OSC
    osc.close();
#endif
    if (recorder) recorder->finish();
    // Frames that could not be written (a full disk) end the run as a failure;
    // the sink has said which file and why.
    if (status == 0 && platform->display().output_failed()) status = 1;
    cycle_sink.reset();  // logs the unfinished cycle before the file closes
    if (!quild::app::finish_timecode_out(ltc_out.get(), status == 0)) status = 1;
    if (status == 0 && !cli.record_file.empty() &&
        !write_record(*engine, cli.record_file, recorder && recorder->failures() > 0)) {
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    quild::install_stop_signals();
    CliOptions cli;
    std::string error;
    switch (quild::app::parse_command_line(argc, argv, cli, error)) {
        case quild::app::CliAction::Help:
            std::fputs(quild::app::usage_text().c_str(), stdout);
            return 0;
        case quild::app::CliAction::Version:
            std::printf("quild %s\n", kVersion);
            return 0;
        case quild::app::CliAction::ListPlugins:
            return quild::app::list_plugins();
        case quild::app::CliAction::Bad:
            std::fprintf(stderr, "quild: %s\n%s", error.c_str(), quild::app::usage_text().c_str());
            return 2;
        case quild::app::CliAction::Run:
            break;
    }
    if (!cli.export_web.empty()) {
        quild::app::ExportWebOptions options;
        options.data_dir = cli.data_dir;
        options.soundtrack = cli.soundtrack;
        options.score_file = cli.score_file;
        options.output = cli.export_web;
        options.web_build = cli.web_build;
        return quild::app::export_web(options);
    }
    if (cli.check) {
        quild::app::CheckOptions options;
        options.data_dir = cli.data_dir;
        options.soundtrack = cli.soundtrack;
        options.score_file = cli.score_file;
        options.map_file = cli.map_file;
        return quild::app::check_show(options);
    }
    if (!cli.render_file.empty()) {
        quild::RenderOptions options;
        options.data_dir = cli.data_dir;
        options.soundtrack = cli.soundtrack;
        options.output = cli.render_file;
        options.score_file = cli.score_file;
        if (cli.fps > 0) options.fps = cli.fps;
        options.frames = cli.frames;
        options.width = cli.render_width;
        options.height = cli.render_height;
        options.scale = cli.scale_filter == "lanczos" ? quild::media::ScaleFilter::Lanczos
                                                      : quild::media::ScaleFilter::Nearest;
        options.crf = cli.crf;
        options.preset = cli.preset;
        options.start_time = cli.start_time;
        options.stop_time = cli.end_time;
        options.seek_cache = cli.seek_cache;
        std::unique_ptr<quild::sync::TimecodeOut> ltc_out;
        if (!cli.ltc_out.empty()) {
            ltc_out = quild::app::open_ltc_out(cli.ltc_out, cli.timecode_rate, error);
            if (!ltc_out) {
                std::fprintf(stderr, "quild: %s\n", error.c_str());
                return 1;
            }
            options.timecode_out = ltc_out.get();
        }
        const int status = quild::render_show(options);
        if (!quild::app::finish_timecode_out(ltc_out.get(), status == 0)) return 1;
        return status;
    }
    return play(cli);
}
