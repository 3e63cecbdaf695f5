// One dissolve step over a full frame (the level held mid-way so every branch runs).
#include "effect_bench.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

void BM_SplashRender(benchmark::State& state) {
    static test::EffectRig rig(test::splash_members(), {effect_quild_splash});
    effect_quild_splash(kMsgReset, rig.rec);
    bench::run_frames(state, rig.engine, [&] {
        static_cast<int32_t*>(rig.rec.state)[0] = 128;
        effect_quild_splash(kMsgRender, rig.rec);
    });
}
BENCHMARK(BM_SplashRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
