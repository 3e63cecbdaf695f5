// quild: plays a show, or renders it headless or to a video file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/cycle_log.h"
#include "app/options.h"
#include "core/engine.h"
#include "events/sequence.h"
#include "platform/headless/frame_sink.h"
#include "platform/headless/headless_platform.h"
#include "platform/video/render.h"
#include "shell/run.h"
#include "shell/seek.h"
#include "shell/stop_signal.h"
#ifdef QUILD_HAVE_SDL
#include "platform/sdl/sdl_platform.h"
#endif

namespace {

using quild::app::CliOptions;

constexpr const char* kVersion = "0.1.0";

constexpr const char* kNoDisplay =
    "quild: no display available; use --headless (with --dump DIR) or --render FILE.mp4\n";

std::string in_data_dir(const CliOptions& cli, const char* name) {
    return (std::filesystem::path(cli.data_dir) / name).string();
}

bool write_record(const quild::Engine& engine, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::string text = quild::sequence_to_text(engine.sequence);
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

std::unique_ptr<quild::platform::Platform> make_display_platform(const CliOptions& cli) {
#ifdef QUILD_HAVE_SDL
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool has_display = (x11 && *x11) || (wayland && *wayland) || (driver && *driver);
    if (!has_display) return nullptr;
    quild::platform::SdlOptions options;
    options.window = cli.window;
    options.preferred_depth = cli.depth;
    return quild::platform::make_sdl_platform(options);
#else
    (void)cli;
    return nullptr;
#endif
}

int play(const CliOptions& cli) {
    auto engine = std::make_unique<quild::Engine>();
    engine->pack.path = in_data_dir(cli, "quild.dat");

    quild::ShowOptions show;
    show.soundtrack = in_data_dir(cli, "brimwhistle.mp3");
    show.preferred_depth = cli.depth;
    show.max_frames = cli.frames;
    show.start_time = cli.start_time;
    show.stop_time = cli.end_time;
    show.loop = cli.loop;
    if (cli.seek_cache && cli.start_time > 0) {
        // Snapshots belong to one frame rate: the headless timer's, or the
        // 10 ms timer of a real display.
        const int32_t grid_fps = cli.headless && cli.fps > 0 ? cli.fps : 100;
        show.seek_store = quild::seek_store_directory(engine->pack.path, grid_fps);
    }

    std::unique_ptr<quild::platform::FrameSink> sink;
    std::unique_ptr<quild::platform::Platform> platform;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> cycle_file(nullptr, std::fclose);
    std::unique_ptr<quild::app::CycleLogSink> cycle_sink;
    quild::platform::HeadlessPlatform* headless = nullptr;
    if (cli.headless) {
        if (!cli.dump_dir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(cli.dump_dir, ec);
            if (ec) {
                std::fprintf(stderr, "quild: cannot create %s: %s\n", cli.dump_dir.c_str(),
                             ec.message().c_str());
                return 1;
            }
            sink = quild::platform::make_png_sink(cli.dump_dir, cli.every);
        }
        quild::platform::HeadlessOptions options;
        if (cli.fps > 0) options.fps = cli.fps;
        options.sink = sink.get();
        if (!cli.cycle_log.empty()) {
            cycle_file.reset(std::fopen(cli.cycle_log.c_str(), "a"));
            if (!cycle_file) {
                std::fprintf(stderr, "quild: cannot write %s: %s\n", cli.cycle_log.c_str(),
                             std::strerror(errno));
                return 1;
            }
            cycle_sink = std::make_unique<quild::app::CycleLogSink>(*engine, cycle_file.get(),
                                                                    sink.get());
            options.sink = cycle_sink.get();
        }
        auto made = std::make_unique<quild::platform::HeadlessPlatform>(options);
        headless = made.get();
        platform = std::move(made);
    } else {
        platform = make_display_platform(cli);
        if (!platform) {
#ifdef QUILD_HAVE_SDL
            std::fputs(kNoDisplay, stderr);
#else
            std::fputs("quild: built without a display backend; use --headless or --render\n",
                       stderr);
#endif
            return 1;
        }
    }

    int status = quild::run_show(*engine, *platform, show);
    // Frames that could not be written (a full disk) end the run as a failure;
    // the sink has said which file and why.
    if (status == 0 && headless && headless->sink_failed()) status = 1;
    cycle_sink.reset();  // logs the unfinished cycle before the file closes
    if (status == 0 && !cli.record_file.empty() && !write_record(*engine, cli.record_file)) {
        std::fprintf(stderr, "quild: cannot write %s\n", cli.record_file.c_str());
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
            std::fputs(quild::app::kUsage, stdout);
            return 0;
        case quild::app::CliAction::Version:
            std::printf("quild %s\n", kVersion);
            return 0;
        case quild::app::CliAction::Bad:
            std::fprintf(stderr, "quild: %s\n%s", error.c_str(), quild::app::kUsage);
            return 2;
        case quild::app::CliAction::Run:
            break;
    }
    if (!cli.render_file.empty()) {
        quild::RenderOptions options;
        options.data_dir = cli.data_dir;
        options.output = cli.render_file;
        if (cli.fps > 0) options.fps = cli.fps;
        return quild::render_show(options);
    }
    return play(cli);
}
