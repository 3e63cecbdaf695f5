// What listening costs.
//
// - BM_AnalyseLive: the analysis of a live input, 48 kHz stereo music-like
//   sound in blocks of 256 samples; the counter `core_share_pct` is the share
//   of one core it takes in real time (target: at most 2 %).
// - BM_SoundtrackAhead: hearing a whole soundtrack ahead of the show (decode
//   and analysis on the listening thread), for the default show's
//   brimwhistle.mp3 when QUILD_BENCH_SOUNDTRACK names it, else a 60 s
//   synthetic track; `x_realtime` is the speed as a multiple of real time,
//   `seconds` the time a whole analysis takes and `cpu_s` the CPU time it
//   takes (what it costs on an idle core), `onsets` the onsets it holds (at
//   the default threshold: how readily the detector fires on music).
// - BM_TempoLockOnMusic: how long the beat tracker takes to find 120 BPM
//   within 1 BPM in that soundtrack (the default show's music is 120 BPM),
//   and hold it for 10 s, counted from its first beat of drums when
//   QUILD_BENCH_DRUMS_AT (seconds) says where that is (32 in the default
//   show: its third section brings the kick).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "listen/signals.h"
#include "media/listen/sound_analyser.h"
#include "media/listen/soundtrack_listening.h"
#include "media/soundtrack_decoder.h"

namespace {

using quild::SoundReading;
using quild::media::kListenBlock;

constexpr uint32_t kRate = 48000;

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A 120 BPM click track over a chord, mono.
std::vector<float> music_like(uint32_t rate, double seconds) {
    std::vector<float> mono =
        quild::test::clicks(quild::test::beat_times(120, 0.1, seconds), seconds, rate);
    for (size_t i = 0; i < mono.size(); ++i) {
        const double t = double(i) / rate;
        mono[i] += 0.1f * float(std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277 * t) +
                                std::sin(2 * M_PI * 330 * t));
    }
    return mono;
}

void BM_AnalyseLive(benchmark::State& state) {
    const double seconds = 10;
    const std::vector<float> mono = music_like(kRate, seconds);
    std::vector<float> sound(mono.size() * 2);  // stereo
    for (size_t i = 0; i < mono.size(); ++i) sound[2 * i] = sound[2 * i + 1] = mono[i];
    quild::media::SoundAnalyser analyser(kRate);
    SoundReading reading;
    const size_t blocks = sound.size() / 2 / kListenBlock;
    size_t block = 0;
    const double cpu_before = thread_cpu_seconds();
    for (auto _ : state) {
        analyser.analyse(sound.data() + 2 * kListenBlock * block, 2, reading);
        benchmark::DoNotOptimize(reading);
        block = (block + 1) % blocks;
    }
    // CPU seconds of work per second of sound, in percent: the share of one
    // core (CPU time, so that other work on a loaded machine does not count).
    const double sound_seconds = double(state.iterations()) * kListenBlock / kRate;
    state.counters["core_share_pct"] = 100.0 * (thread_cpu_seconds() - cpu_before) / sound_seconds;
}
BENCHMARK(BM_AnalyseLive)->MinTime(2.0);

// The soundtrack the benchmarks hear: the one named, or one written here.
std::string soundtrack() {
    if (const char* named = std::getenv("QUILD_BENCH_SOUNDTRACK")) return named;
    const std::string path = "/tmp/quild_listen_bench_" + std::to_string(getpid()) + ".wav";
    const std::string wav = quild::test::wav_bytes(music_like(44100, 60), 44100);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(wav.data(), 1, wav.size(), f);
        std::fclose(f);
    }
    return path;
}

// Starts hearing `path`; false (and the benchmark skipped) when it cannot be read.
bool hear(const std::string& path, quild::media::SoundtrackListening& listening,
          benchmark::State& state) {
    std::string error;
    if (listening.start(path, 0.3f, error)) return true;
    state.SkipWithError(error.c_str());
    return false;
}

void BM_SoundtrackAhead(benchmark::State& state) {
    const std::string path = soundtrack();
    double seconds = 0;
    double cpu = 0;
    int64_t blocks = 0;
    int64_t onsets = 0;
    for (auto _ : state) {
        // The process's CPU time: this thread only waits for the listening one.
        const std::clock_t cpu_before = std::clock();
        quild::media::SoundtrackListening listening;
        if (!hear(path, listening, state)) return;
        seconds = listening.finish_seconds();
        blocks = listening.blocks();
        cpu = double(std::clock() - cpu_before) / CLOCKS_PER_SEC;
        onsets = 0;
        for (int64_t b = 0; b < blocks; ++b) onsets += listening.reading(b).onset;
    }
    const double music = double(blocks) * quild::media::SoundtrackListening::block_seconds();
    state.counters["music_s"] = music;
    state.counters["seconds"] = seconds;
    state.counters["cpu_s"] = cpu;
    state.counters["x_realtime"] = seconds > 0 ? music / seconds : 0;
    state.counters["onsets"] = double(onsets);
}
BENCHMARK(BM_SoundtrackAhead)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TempoLockOnMusic(benchmark::State& state) {
    const std::string path = soundtrack();
    const double drums_at = std::getenv("QUILD_BENCH_DRUMS_AT") != nullptr
                                ? std::atof(std::getenv("QUILD_BENCH_DRUMS_AT"))
                                : 0.0;
    double locked = -1;
    for (auto _ : state) {
        quild::media::SoundtrackListening listening;
        if (!hear(path, listening, state)) return;
        listening.finish_seconds();
        // The first block from which the tempo holds within 1 BPM for 10 s.
        const double block = quild::media::SoundtrackListening::block_seconds();
        const int64_t first =
            quild::media::SoundtrackListening::blocks_by(int32_t(drums_at * 1000));
        const int64_t hold = int64_t(10.0 / block);
        int64_t run = 0;
        locked = -1;
        for (int64_t b = first; b < listening.blocks() && locked < 0; ++b) {
            run = std::fabs(listening.reading(b).tempo - 120.0f) <= 1.0f ? run + 1 : 0;
            if (run == hold) locked = double(b - hold + 1 - first) * block;
        }
    }
    state.counters["lock_s"] = locked;
}
BENCHMARK(BM_TempoLockOnMusic)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
