// One open frame with half the face uncovered and the band in the middle.
#include <benchmark/benchmark.h>

#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

void BM_OpenRender(benchmark::State& state) {
    TempPack pack(test::open_members());
    if (test::load_effect_from(effect_quild_open, pack.path) != "") {
        state.SkipWithError("generated pack did not load");
        return;
    }
    Engine engine;
    allocate_frames(engine);
    CallRecord rec;
    rec.engine = &engine;
    effect_quild_open(kMsgReset, rec);
    static_cast<int32_t*>(rec.state)[2] = 128;
    for (auto _ : state) {
        effect_quild_open(kMsgRender, rec);
        benchmark::DoNotOptimize(engine.render_target[240 * 640 + 320]);
    }
}
BENCHMARK(BM_OpenRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
