// One credits frame: the stretched hold sweep and both names drawn twice.
#include "effect_bench.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

void BM_CreditsRender(benchmark::State& state) {
    static test::EffectRig rig(test::credits_members(), {effect_quild_credits});
    effect_quild_credits(kMsgReset, rig.rec);
    bench::render_frames(state, rig, effect_quild_credits);
}
BENCHMARK(BM_CreditsRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
