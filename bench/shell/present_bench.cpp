// Presentation cost per frame at each display depth (32-bit is one block copy
// per row; 24 and 16 convert per pixel), with a padded pitch as on real cards.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/frame.h"
#include "shell/shell.h"

namespace {

void BM_PresentFrame(benchmark::State& state) {
    const int32_t mode = int32_t(state.range(0));
    const int32_t pitch = mode == 0 ? 2560 : 2048;
    std::vector<uint32_t> frame(quild::kFramePixels);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    std::vector<uint8_t> surface(std::size_t(pitch) * quild::kFrameHeight);
    for (auto _ : state) {
        quild::present_frame(frame.data(), surface.data(), mode, pitch);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(quild::kFramePixels) * 4);
}
BENCHMARK(BM_PresentFrame)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
