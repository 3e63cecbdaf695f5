// The tv effect: one render on each of its paths, and decoding its nine images
// at their stated sizes from a generated pack.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/engine.h"
#include "effects/effect_pack.h"
#include "effects/effects.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

struct TvBlock {
    int32_t tick_count, last_clean, wipe;
    float clean_chance;
    int32_t logo_up, first_frame;
};

// One pack and one engine with the tv effect loaded, shared by the benchmarks.
struct TvBench {
    TempPack pack{test::tv_members()};
    Engine engine;
    CallRecord rec;
    TvBench() {
        engine.pack.path = pack.path;
        pack_read_directory(engine.pack, engine.status);
        allocate_frames(engine);
        rec.engine = &engine;
        effect_quild_tv(kMsgLoad, rec);
        effect_quild_tv(kMsgReset, rec);
        if (engine.status.load_failed) {
            std::fprintf(stderr, "tv bench: %s\n", engine.status.first_error.c_str());
            std::abort();
        }
    }
    TvBlock& state() { return *static_cast<TvBlock*>(rec.state); }
};

TvBench& bench() {
    static TvBench b;
    return b;
}

// Clean frame with the wipe band drawn: both lookups, the mask and the wipe.
void BM_TvRenderCleanWithWipe(benchmark::State& s) {
    TvBench& b = bench();
    for (auto _ : s) {
        b.state() = TvBlock{17, 1, 100, 99.5f, 0, 0};
        effect_quild_tv(kMsgRender, b.rec);
        benchmark::DoNotOptimize(b.engine.frame_buffer.data());
    }
    s.SetItemsProcessed(s.iterations());
}
BENCHMARK(BM_TvRenderCleanWithWipe)->Unit(benchmark::kMicrosecond);

// Noisy frame after a clean one: both lookups, then snow and logos over them.
void BM_TvRenderSnow(benchmark::State& s) {
    TvBench& b = bench();
    for (auto _ : s) {
        b.state() = TvBlock{17, 1, 512, -1.0f, 1, 0};
        effect_quild_tv(kMsgRender, b.rec);
        benchmark::DoNotOptimize(b.engine.frame_buffer.data());
    }
}
BENCHMARK(BM_TvRenderSnow)->Unit(benchmark::kMicrosecond);

// Loading all nine images (what message 0 does at start-up).
void BM_TvDecodeAllImages(benchmark::State& s) {
    TvBench& b = bench();
    for (auto _ : s) {
        CallRecord rec;
        rec.engine = &b.engine;
        effect_quild_tv(kMsgLoad, rec);
    }
    if (b.engine.status.load_failed) s.SkipWithError(b.engine.status.first_error.c_str());
}
BENCHMARK(BM_TvDecodeAllImages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quild
