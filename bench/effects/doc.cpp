// One doc frame: the weave and a set of torn photograph strips.
#include <benchmark/benchmark.h>

#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

void BM_DocRender(benchmark::State& state) {
    TempPack pack(test::doc_members());
    if (test::load_effect_from(effect_quild_doc, pack.path) != "") {
        state.SkipWithError("generated pack did not load");
        return;
    }
    Engine engine;
    allocate_frames(engine);
    CallRecord rec;
    rec.engine = &engine;
    effect_quild_doc(kMsgReset, rec);
    for (auto _ : state) {
        effect_quild_doc(kMsgRender, rec);
        benchmark::DoNotOptimize(engine.render_target[240 * 640 + 320]);
    }
}
BENCHMARK(BM_DocRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
