// LTC following at each rate: how long locking takes and how far the
// reported time strays from the true timecode (in frames), decoding a signal
// written by libltc's encoder with the sample index as the clock. The time per
// iteration is the cost of decoding ten seconds of timecode.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ltc/ltc_signal.h"
#include "sync/ltc/ltc_decoder.h"
#include "sync/ltc_tracker.h"

namespace {

using quild::sync::SyncState;
using quild::sync::TimecodeRate;

struct Figures {
    double lock_frames = -1;  // frames heard before LOCKED
    double median = 0;        // |error| in frames while LOCKED
    double p99 = 0;
    double max = 0;
};

Figures follow(const quild::test::LtcSignal& signal, TimecodeRate rate) {
    quild::sync::LtcTracker tracker;
    quild::sync::LtcDecoder decoder(quild::test::LtcSignal::kSampleRate, 0);
    const double frame = quild::sync::frame_ms(rate);
    constexpr size_t kChunk = 480;
    std::vector<float> chunk(kChunk);
    std::vector<double> errors;
    Figures figures;
    for (size_t at = 0; at + kChunk <= signal.samples.size(); at += kChunk) {
        std::copy_n(signal.samples.begin() + int64_t(at), kChunk, chunk.begin());
        decoder.write(chunk.data(), kChunk, tracker);
        const int64_t end = int64_t(at + kChunk);
        const quild::sync::SourceReading r = tracker.read(decoder.sample_us(end));
        if (r.state != SyncState::Locked) continue;
        if (figures.lock_frames < 0) figures.lock_frames = double(end) / 48000.0 * 1000.0 / frame;
        const double truth = signal.truth_ms(end);
        if (truth >= 0 && signal.piece_at(end) == signal.piece_at(end - 1))
            errors.push_back(std::fabs(r.time_ms - truth) / frame);
    }
    std::sort(errors.begin(), errors.end());
    if (!errors.empty()) {
        figures.median = errors[errors.size() / 2];
        figures.p99 = errors[errors.size() * 99 / 100];
        figures.max = errors.back();
    }
    return figures;
}

void BM_LtcFollow(benchmark::State& state) {
    const auto rate = TimecodeRate(state.range(0));
    quild::test::LtcSignalPlan plan;
    plan.rate = rate;
    plan.speed = double(state.range(1)) / 100.0;
    plan.pieces = {{false, 10.0, {1, 0, 0, 0}}};
    const quild::test::LtcSignal signal = quild::test::make_ltc_signal(plan);
    Figures figures;
    for (auto _ : state) {
        figures = follow(signal, rate);
        benchmark::DoNotOptimize(figures);
    }
    state.counters["lock_frames"] = figures.lock_frames;
    state.counters["err_median_frames"] = figures.median;
    state.counters["err_p99_frames"] = figures.p99;
    state.counters["err_max_frames"] = figures.max;
}

// Rates: 0 = 24, 1 = 25, 2 = 29.97 drop-frame, 3 = 30; speed in percent.
BENCHMARK(BM_LtcFollow)
    ->ArgNames({"rate", "speed_pct"})
    ->ArgsProduct({{0, 1, 2, 3}, {100}})
    ->Args({1, 90})
    ->Args({1, 110})
    ->Unit(benchmark::kMillisecond);

}  // namespace
