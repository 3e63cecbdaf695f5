// One credits frame: the stretched hold sweep and both names drawn twice.
#include <benchmark/benchmark.h>

#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

void BM_CreditsRender(benchmark::State& state) {
    TempPack pack(test::credits_members());
    if (test::load_effect_from(effect_quild_credits, pack.path) != "") {
        state.SkipWithError("generated pack did not load");
        return;
    }
    Engine engine;
    allocate_frames(engine);
    CallRecord rec;
    rec.engine = &engine;
    effect_quild_credits(kMsgReset, rec);
    for (auto _ : state) {
        effect_quild_credits(kMsgRender, rec);
        benchmark::DoNotOptimize(engine.render_target[240 * 640 + 320]);
    }
}
BENCHMARK(BM_CreditsRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
