// Offline render: the show runs on the headless platform with a virtual clock
// at `fps`, and its timeline frames are encoded by ffmpeg (H.264) together
// with the soundtrack cut at the "start" time (AAC). The file is written under
// a temporary name beside the output and renamed only on success, so a failed
// render never leaves a partial file under the final name.
#include "platform/video/render.h"

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/engine.h"
#include "platform/headless/headless_platform.h"
#include "platform/video/video_sink.h"
#include "shell/run.h"

namespace quild {

namespace {

// Writes to a pipe whose reader died must fail with EPIPE, not end the process.
class IgnoreSigpipe {
  public:
    IgnoreSigpipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~IgnoreSigpipe() { sigaction(SIGPIPE, &previous_, nullptr); }
    IgnoreSigpipe(const IgnoreSigpipe&) = delete;
    IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

  private:
    struct sigaction previous_ {};
};

bool readable(const std::string& path) {
    return std::ifstream(path, std::ios::binary).good();
}

}  // namespace

int render_show(const RenderOptions& options) {
    namespace fs = std::filesystem;
    if (options.output.empty() || options.fps <= 0 || options.fps > 1000) {
        std::fprintf(stderr, "quild: render needs an output file and a rate of 1 to 1000 fps\n");
        return 1;
    }
    const std::string temporary = options.output + ".part";

    auto engine = std::make_unique<Engine>();
    engine->pack.path = (fs::path(options.data_dir) / "quild.dat").string();
    ShowOptions show;
    show.soundtrack = options.soundtrack.empty()
                          ? (fs::path(options.data_dir) / "brimwhistle.mp3").string()
                          : options.soundtrack;
    show.score_file = options.score_file;

    video::VideoSettings settings;
    settings.output = temporary;
    settings.fps = options.fps;
    if (readable(show.soundtrack)) {
        settings.soundtrack = show.soundtrack;
    } else {
        std::fprintf(stderr, "quild: warning: cannot read %s; the video has no sound\n",
                     show.soundtrack.c_str());
    }

    IgnoreSigpipe no_sigpipe;
    video::VideoSink sink(*engine, settings);
    platform::HeadlessOptions headless;
    headless.fps = options.fps;
    headless.sink = &sink;
    platform::HeadlessPlatform platform(headless);

    const int status = run_show(*engine, platform, show);
    const bool encoded = sink.finish();
    std::error_code ignored;
    if (status != 0 || !encoded) {
        if (status == 0)
            std::fprintf(stderr, "quild: cannot render %s: %s\n", options.output.c_str(),
                         sink.error().c_str());
        fs::remove(temporary, ignored);
        return 1;
    }
    std::error_code ec;
    fs::rename(temporary, options.output, ec);
    if (ec) {
        std::fprintf(stderr, "quild: cannot write %s: %s\n", options.output.c_str(),
                     ec.message().c_str());
        fs::remove(temporary, ignored);
        return 1;
    }
    std::fprintf(stderr, "quild: wrote %s: %llu frames at %d fps (rendered at %.1f frames/s)\n",
                 options.output.c_str(), static_cast<unsigned long long>(sink.frames_written()),
                 options.fps, sink.frames_per_second());
    return 0;
}

}  // namespace quild
