// LTC out at each rate: the cost of making one second of timecode in the 10 ms
// blocks an output device asks for (the work done on its audio thread), and
// a jump into the middle of a frame every second.
#include <benchmark/benchmark.h>

#include <array>

#include "sync/ltc/ltc_encoder.h"

namespace {

using quild::sync::TimecodeRate;

void BM_LtcOutSecond(benchmark::State& state) {
    const auto rate = static_cast<TimecodeRate>(state.range(0));
    quild::sync::LtcEncoder encoder(rate);
    std::array<float, 480> block{};
    int64_t position = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < 100; ++i, position += int64_t(block.size())) {
            encoder.write(position, block.data(), block.size());
            benchmark::DoNotOptimize(block.data());
        }
        position += 12345;  // a jump
    }
    constexpr const char* kNames[] = {"24 fps", "25 fps", "29.97 fps", "30 fps"};
    state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_LtcOutSecond)
    ->Arg(int(TimecodeRate::Fps24))
    ->Arg(int(TimecodeRate::Fps25))
    ->Arg(int(TimecodeRate::Fps2997Drop))
    ->Arg(int(TimecodeRate::Fps30))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
