// One title step: an inverted or a plain frame and the keyed logo (both kinds alternate).
#include <benchmark/benchmark.h>

#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

void BM_TitleRender(benchmark::State& state) {
    TempPack pack(test::title_members());
    if (test::load_effect_from(effect_quild_title, pack.path) != "") {
        state.SkipWithError("generated pack did not load");
        return;
    }
    Engine engine;
    allocate_frames(engine);
    CallRecord rec;
    rec.engine = &engine;
    effect_quild_title(kMsgReset, rec);
    for (auto _ : state) {
        effect_quild_title(kMsgRender, rec);
        benchmark::DoNotOptimize(engine.render_target[240 * 640 + 320]);
    }
}
BENCHMARK(BM_TitleRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
