// An offline render against ffmpeg alone.
//
// Each case renders the first N timeline frames of the default show (with its
// soundtrack) to one kind of output, and separately has ffmpeg encode the same
// raw frames, captured beforehand, with the same command line, fed from a file
// through the same pipe, with the same sound fed through the sound pipe. The render's target is at
// most 1.1 times the time of ffmpeg alone: the show's work should hide behind the encoder's.
//
// Counters: alone_s and render_s (seconds of wall time), ratio (render /
// alone), frames. N is 1,500 for H.264 (30 s of show) and fewer for the slower
// encoders; QUILD_RENDER_BENCH_FRAMES sets it for every case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/encode.h"
#include "media/ffmpeg_pipe.h"
#include "media/sound_feed.h"
#include "platform/headless/frame_sink.h"
#include "platform/headless/headless_platform.h"
#include "render/render.h"
#include "shell/run.h"
#include "show/engine.h"

namespace quild {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kFrameBytes = size_t(media::kShowWidth) * media::kShowHeight * 4;

void remove_show_dir();

// The default show, written once into a temporary folder that goes at exit
// (with the captured frames in it).
const std::string& show_dir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/render_bench_XXXXXX";
        const std::string made = mkdtemp(pattern);
        const std::string command =
            std::string(QUILD_BINARY_DIR) + "/showkit " + made + " > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "showkit failed\n");
        return made;
    }();
    static const bool removed_at_exit = (std::atexit(remove_show_dir), true);
    (void)removed_at_exit;
    return dir;
}

void remove_show_dir() {
    std::error_code ignored;
    fs::remove_all(show_dir(), ignored);
}

// Keeps the timeline frames (not the start-up image) of a run in a file.
class RawCapture : public platform::FrameSink {
  public:
    RawCapture(const Engine& engine, std::FILE* file, uint64_t frames)
        : engine_(engine), file_(file), left_(frames) {}
    bool frame(const uint8_t* pixels, int32_t pitch, int32_t mode, uint64_t) override {
        if (!engine_.clock.started) return true;
        for (int32_t y = 0; y < media::kShowHeight; ++y)
            std::fwrite(pixels + size_t(y) * size_t(pitch), 1, kFrameBytes / media::kShowHeight,
                        file_);
        display_mode = mode;
        ++written;
        return --left_ > 0;
    }
    uint64_t written = 0;
    int32_t display_mode = 0;

  private:
    const Engine& engine_;
    std::FILE* file_;
    uint64_t left_;
};

struct Captured {
    std::string path;
    uint64_t frames = 0;
    int32_t display_mode = 0;
    uint32_t sound_position = 0;  // where the show started its soundtrack
};

// The first `frames` timeline frames of the default show at 50 fps, raw.
const Captured& captured(uint64_t frames) {
    static Captured done;
    if (done.frames >= frames) return done;
    done.path = show_dir() + "/frames.raw";
    std::FILE* file = std::fopen(done.path.c_str(), "wb");
    auto engine = std::make_unique<Engine>();
    engine->pack.path = show_dir() + "/quild.dat";
    RawCapture sink(*engine, file, frames);
    platform::HeadlessOptions headless;
    headless.fps = 50;
    headless.sink = &sink;
    platform::HeadlessPlatform platform(headless);
    ShowOptions show;
    show.soundtrack = show_dir() + "/none.mp3";
    run_show(*engine, platform, show);
    std::fclose(file);
    done.frames = sink.written;
    done.display_mode = sink.display_mode;
    done.sound_position = platform.audio_position();
    return done;
}

uint64_t frames_for(uint64_t fallback) {
    const char* text = std::getenv("QUILD_RENDER_BENCH_FRAMES");
    const uint64_t n = text ? std::strtoull(text, nullptr, 10) : 0;
    return n > 0 ? n : fallback;
}

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// ffmpeg fed the captured frames with the render's own command line.
double ffmpeg_alone(const Captured& frames, const std::string& output, media::OutputKind kind) {
    media::VideoSettings settings;
    settings.kind = kind;
    settings.output = output;
    settings.soundtrack = show_dir() + "/brimwhistle.mp3";
    const auto t0 = Clock::now();
    media::FfmpegPipe pipe;
    if (!pipe.start("ffmpeg", media::ffmpeg_arguments(settings, frames.display_mode, frames.frames),
                    true))
        return -1;
    media::SoundFeed sound;
    sound.start(settings.soundtrack, frames.sound_position,
                media::sound_frames_for(frames.frames, 50), pipe.take_sound_input());
    std::FILE* file = std::fopen(frames.path.c_str(), "rb");
    std::vector<uint8_t> buffer(kFrameBytes);
    bool ok = file != nullptr;
    for (uint64_t i = 0; ok && i < frames.frames; ++i)
        ok = std::fread(buffer.data(), 1, kFrameBytes, file) == kFrameBytes &&
             pipe.write(buffer.data(), kFrameBytes);
    if (file) std::fclose(file);
    const int status = pipe.finish();
    sound.finish();
    return ok && status == 0 ? seconds_since(t0) : -1;
}

double render(uint64_t frames, const std::string& output) {
    RunSettings options;
    options.data_dir = show_dir();
    options.render_file = output;
    options.frames = frames;
    const auto t0 = Clock::now();
    return render_show(options) == 0 ? seconds_since(t0) : -1;
}

void BM_Render(benchmark::State& state, const char* extension, media::OutputKind kind,
               uint64_t default_frames) {
    media::IgnoreSigpipe no_sigpipe;
    const Captured& frames = captured(frames_for(default_frames));
    const uint64_t n = std::min(frames_for(default_frames), frames.frames);
    Captured part = frames;
    part.frames = n;
    const std::string output = show_dir() + "/out" + extension;
    double alone = 0, rendered = 0;
    for (auto _ : state) {
        alone = ffmpeg_alone(part, output, kind);
        std::error_code ignored;
        fs::remove_all(output, ignored);
        rendered = render(n, output);
        fs::remove_all(output, ignored);
        if (alone <= 0 || rendered <= 0) {
            state.SkipWithError("ffmpeg or the render failed");
            break;
        }
        state.SetIterationTime(rendered);
    }
    state.counters["frames"] = double(n);
    state.counters["alone_s"] = alone;
    state.counters["render_s"] = rendered;
    state.counters["ratio"] = alone > 0 ? rendered / alone : 0;
}

BENCHMARK_CAPTURE(BM_Render, mp4, ".mp4", media::OutputKind::Mp4, 1500)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Render, mov, ".mov", media::OutputKind::QuickTime, 500)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Render, webm, ".webm", media::OutputKind::WebM, 250)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quild
