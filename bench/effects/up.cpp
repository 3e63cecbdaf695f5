// One up frame: a line of bars from the headrot cover copied to every row.
#include <benchmark/benchmark.h>

#include "effects/rot_tower_headrot_fface_pack.h"

namespace quild {
namespace {

void BM_UpRender(benchmark::State& state) {
    Engine engine;
    {
        TempPack pack(test::headrot_members());
        const std::string error =
            test::load_effects_from(engine, pack.path, {effect_quild_headrot});
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    allocate_frames(engine);
    CallRecord rec;
    rec.engine = &engine;
    for (auto _ : state) {
        effect_quild_up(kMsgRender, rec);
        benchmark::DoNotOptimize(engine.render_target[240 * 640 + 320]);
    }
}
BENCHMARK(BM_UpRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
