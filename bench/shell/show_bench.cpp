// The whole default show headless, as `quild --headless` plays it (the 10 ms
// timer, 32-bit display, no frames written), next to copying one frame buffer
// (640 x 480 x 4 bytes) in the same process.
//
// One iteration is one whole run, start-up included. Times are the thread's
// CPU time, so that a run on a machine shared with other work is not charged
// for the time it waits for a core. Counters:
//   frames        frames presented (the splash included)
//   total_s       the whole run, start-up included
//   fps           frames per second of the frame loop (first frame to the end)
//   us_per_frame  the same as time per frame
//   copy_us       the median copy of a frame buffer just drawn to another one,
//                 timed during the run (every 8th frame), so with the cache as
//                 the show leaves it and under the same load of the machine as
//                 the frames; both buffers are the bench's own (the source is
//                 read just before, as a frame an effect has just drawn), so
//                 how the shell presents a frame does not change the measure
//   ratio         us_per_frame / copy_us (the target is at most 10)
//   hot_copy_us   the fastest of many copies between two buffers kept in
//                 cache, before and after the run: the cheapest a copy gets
//   hot_ratio     us_per_frame / hot_copy_us
//   wall_fps      frames per second of the frame loop in real time
//
// Runs take 10-25 s each: run with --benchmark_filter=WholeShow alone.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/frame.h"
#include "platform/headless/frame_sink.h"
#include "platform/headless/headless_platform.h"
#include "shell/run.h"
#include "show/engine.h"

namespace {

using Wall = std::chrono::steady_clock;

// Seconds of CPU time this thread has used.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const std::string& show_dir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/show_bench_XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string d = made ? made : "";
        const std::string command =
            std::string(QUILD_BINARY_DIR) + "/showkit --no-audio " + d + " >/dev/null 2>&1";
        if (d.empty() || std::system(command.c_str()) != 0) std::abort();
        std::atexit([] { std::filesystem::remove_all(show_dir()); });
        return d;
    }();
    return dir;
}

constexpr size_t kFrameBytes = quild::kFramePixels * 4;

// Notes when the first frame is presented and counts the frames. Every 8th
// frame it also reads one frame buffer of its own, copies it to another and
// times the copy. The reads and copies are taken out of the loop time.
class TimingSink : public quild::platform::FrameSink {
  public:
    TimingSink() : from_(kFrameBytes, 1), copy_(kFrameBytes) { copies.reserve(4096); }
    bool frame(const uint8_t*, int32_t, int32_t, uint64_t) override {
        if (frames == 0) {
            first_cpu = thread_seconds();
            first_wall = Wall::now();
        }
        if (frames % 8 == 1 && copies.size() < copies.capacity()) {
            const double t0 = thread_seconds();
            uint64_t sum = 0;
            for (size_t i = 0; i < kFrameBytes; i += 64) sum += from_[i];
            benchmark::DoNotOptimize(sum);
            const double t1 = thread_seconds();
            std::memcpy(copy_.data(), from_.data(), kFrameBytes);
            benchmark::ClobberMemory();
            const double t2 = thread_seconds();
            copies.push_back(t2 - t1);
            spent += t2 - t0;
        }
        ++frames;
        return true;
    }
    double first_cpu = 0;
    Wall::time_point first_wall{};
    uint64_t frames = 0;
    std::vector<double> copies;
    double spent = 0;  // reading and copying

  private:
    std::vector<uint8_t> from_, copy_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The fastest of many copies of one frame buffer kept in cache, in seconds.
double hot_copy_seconds() {
    static std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
    double best = 1e9;
    for (int run = 0; run < 200; ++run) {
        const double t0 = thread_seconds();
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::ClobberMemory();
        best = std::min(best, thread_seconds() - t0);
    }
    return best;
}

void BM_WholeShow(benchmark::State& state) {
    show_dir();
    double hot_copy = hot_copy_seconds();
    double total_s = 0, loop_s = 0, wall_s = 0;
    std::vector<double> copies;
    uint64_t frames = 0;
    for (auto _ : state) {
        auto engine = std::make_unique<quild::Engine>();
        engine->pack.path = show_dir() + "/quild.dat";
        TimingSink sink;
        quild::platform::HeadlessOptions headless;
        headless.sink = &sink;
        quild::platform::HeadlessPlatform platform(headless);
        quild::ShowOptions options;
        options.soundtrack = show_dir() + "/none.mp3";
        const double t0 = thread_seconds();
        const int status = quild::run_show(*engine, platform, options);
        const double t1 = thread_seconds();
        const Wall::time_point end = Wall::now();
        if (status != 0 || sink.frames < 2) {
            state.SkipWithError("the default show did not run");
            return;
        }
        const double copied = sink.spent;
        total_s += t1 - t0;
        // The first frame's time is taken when it is presented: the loop
        // time covers the frames after it.
        loop_s += t1 - sink.first_cpu - copied;
        wall_s += std::chrono::duration<double>(end - sink.first_wall).count() - copied;
        frames += sink.frames - 1;
        copies.insert(copies.end(), sink.copies.begin(), sink.copies.end());
    }
    hot_copy = std::min(hot_copy, hot_copy_seconds());
    const double runs = double(state.iterations());
    const double per_frame = loop_s / double(frames);
    const double copy = median(copies);
    state.counters["frames"] = double(frames) / runs + 1;
    state.counters["total_s"] = total_s / runs;
    state.counters["fps"] = 1.0 / per_frame;
    state.counters["us_per_frame"] = per_frame * 1e6;
    state.counters["copy_us"] = copy * 1e6;
    state.counters["ratio"] = per_frame / copy;
    state.counters["hot_copy_us"] = hot_copy * 1e6;
    state.counters["hot_ratio"] = per_frame / hot_copy;
    state.counters["wall_fps"] = double(frames) / wall_s;
}
BENCHMARK(BM_WholeShow)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
