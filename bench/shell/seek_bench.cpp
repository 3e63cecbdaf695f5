// Seeking in the default show: the time to bring it to 30 s, 90 s and its last
// second by replaying from the start (no snapshots) against a seek that finds
// the snapshots an earlier seek left on disk. The target is a fifth of the
// replay or less, and under two seconds.
//
// Each iteration is a whole run of the show headless at the 10 ms timer up to
// the first frame after the target (start-up included, as a `--start` run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "show/engine.h"
#include "platform/headless/headless_platform.h"
#include "shell/run.h"

namespace {

const std::string& show_dir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/seek_bench_XXXXXX";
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

int run_to(int32_t target, const std::string& store) {
    auto engine = std::make_unique<quild::Engine>();
    engine->pack.path = show_dir() + "/quild.dat";
    quild::platform::HeadlessOptions headless;
    quild::platform::HeadlessPlatform platform(headless);
    quild::ShowOptions options;
    options.soundtrack = show_dir() + "/none.mp3";
    options.start_time = target;
    options.max_frames = 2;  // the splash and the first frame after the seek
    options.seek_store = store;
    return quild::run_show(*engine, platform, options);
}

void BM_ReplayTo(benchmark::State& state) {
    const int32_t target = int32_t(state.range(0));
    show_dir();
    for (auto _ : state) benchmark::DoNotOptimize(run_to(target, ""));
}

void BM_SeekTo(benchmark::State& state) {
    const int32_t target = int32_t(state.range(0));
    const std::string store = show_dir() + "/store";
    run_to(187'000, store);  // the snapshots an earlier rehearsal left
    for (auto _ : state) benchmark::DoNotOptimize(run_to(target, store));
}

BENCHMARK(BM_ReplayTo)->Arg(30'000)->Arg(90'000)->Arg(187'000)->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SeekTo)->Arg(30'000)->Arg(90'000)->Arg(187'000)->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
