// The tv effect: one render on each of its paths, and decoding its nine images
// at their stated sizes from a generated pack.
#include "effect_bench.h"

namespace quild {
namespace {

using test::TvBlock;

// One rig with the tv effect loaded, shared by the benchmarks; its pack stays
// on disk for the decoding benchmark.
test::EffectRig& rig() {
    static test::EffectRig r(test::tv_members(), {"quild_tv"});
    return r;
}

// Renders after a reset, from `block` set afresh before every frame.
void render_from(benchmark::State& s, const TvBlock& block) {
    test::EffectRig& r = rig();
    r.call(kMsgReset);
    bench::run_frames(s, r.engine, [&] {
        r.state<TvBlock>() = block;
        r.call(kMsgRender);
    });
}

// Clean frame with the wipe band drawn: both lookups, the mask and the wipe.
void BM_TvRenderCleanWithWipe(benchmark::State& s) {
    render_from(s, TvBlock{17, 1, 100, 99.5f, 0, 0});
    s.SetItemsProcessed(s.iterations());
}
BENCHMARK(BM_TvRenderCleanWithWipe)->Unit(benchmark::kMicrosecond);

// Noisy frame after a clean one: both lookups, then snow and logos over them.
void BM_TvRenderSnow(benchmark::State& s) {
    render_from(s, TvBlock{17, 1, 512, -1.0f, 1, 0});
}
BENCHMARK(BM_TvRenderSnow)->Unit(benchmark::kMicrosecond);

// Loading all nine images (what message 0 does at start-up).
void BM_TvDecodeAllImages(benchmark::State& s) {
    test::EffectRig& r = rig();
    for (auto _ : s) {
        r.show.images = ImageCache{};  // nothing read yet
        r.show.reload();
    }
    if (r.show.status.load_failed) s.SkipWithError(r.show.status.first_error.c_str());
}
BENCHMARK(BM_TvDecodeAllImages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quild
