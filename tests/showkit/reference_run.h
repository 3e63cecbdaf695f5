// The default show, generated once per test program, and one whole headless
// run of it at 50 frames per second: the hash and show time of every presented
// frame. Tests that run the show in other ways compare their frames with it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "platform/headless/frame_sink.h"
#include "platform/headless/headless_platform.h"
#include "shell/run.h"

namespace quild::testing {

inline constexpr int32_t kReferenceFps = 50;

// Keeps each presented frame's hash and the show time it was drawn at (the
// splash frame has show time -1).
class TimedHashSink : public platform::FrameSink {
  public:
    explicit TimedHashSink(const Engine* engine) : engine_(engine) {}
    bool frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode, uint64_t) override {
        hashes.push_back(platform::surface_hash(pixels, pitch, display_mode));
        show_times.push_back(engine_->clock.started ? engine_->clock.show_time : -1);
        return true;
    }
    std::vector<uint64_t> hashes;
    std::vector<int32_t> show_times;

  private:
    const Engine* engine_;
};

struct ShowResult {
    int status = 0;
    std::vector<uint64_t> hashes;
    std::vector<int32_t> show_times;
};

// Runs the show in `dir` headless with `options` (its soundtrack is ignored).
inline ShowResult run_default_show(const std::string& dir, ShowOptions options,
                                   int32_t fps = kReferenceFps) {
    auto engine = std::make_unique<Engine>();
    engine->pack.path = dir + "/quild.dat";
    TimedHashSink sink(engine.get());
    platform::HeadlessOptions headless;
    headless.fps = fps;
    headless.sink = &sink;
    platform::HeadlessPlatform platform(headless);
    options.soundtrack = dir + "/none.mp3";
    ShowResult result;
    result.status = run_show(*engine, platform, options);
    result.hashes = std::move(sink.hashes);
    result.show_times = std::move(sink.show_times);
    return result;
}

struct ReferenceRun {
    std::string dir;  // holds quild.dat; removed at exit
    ShowResult run;
};

inline const ReferenceRun& reference_run() {
    static const ReferenceRun* reference = [] {
        auto* r = new ReferenceRun;
        char pattern[] = "/tmp/default_show_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) return r;
        r->dir = made;
        const std::string command =
            std::string(QUILD_BINARY_DIR) + "/showkit --no-audio " + r->dir + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) return r;
        r->run = run_default_show(r->dir, ShowOptions{});
        std::atexit([] { std::system(("rm -rf " + reference_run().dir).c_str()); });
        return r;
    }();
    return *reference;
}

}  // namespace quild::testing
