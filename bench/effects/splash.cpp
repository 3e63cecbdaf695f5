// One dissolve step over a full frame (the level held mid-way so every branch runs).
#include "effect_bench.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

void BM_SplashRender(benchmark::State& state) {
    static test::EffectRig rig(test::splash_members(), {"quild_splash"});
    rig.call(kMsgReset);
    bench::run_frames(state, rig.engine, [&] {
        rig.state<int32_t>() = 128;
        rig.call(kMsgRender);
    });
}
BENCHMARK(BM_SplashRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
