// One dissolve step over a full frame (the level held mid-way so every branch runs).
#include <benchmark/benchmark.h>

#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

void BM_SplashRender(benchmark::State& state) {
    TempPack pack(test::splash_members());
    if (test::load_effect_from(effect_quild_splash, pack.path) != "") {
        state.SkipWithError("generated pack did not load");
        return;
    }
    Engine engine;
    allocate_frames(engine);
    CallRecord rec;
    rec.engine = &engine;
    effect_quild_splash(kMsgReset, rec);
    for (auto _ : state) {
        static_cast<int32_t*>(rec.state)[0] = 128;
        effect_quild_splash(kMsgRender, rec);
        benchmark::DoNotOptimize(engine.render_target[240 * 640 + 320]);
    }
}
BENCHMARK(BM_SplashRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
