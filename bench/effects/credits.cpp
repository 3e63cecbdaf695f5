// One credits frame: the stretched hold sweep and both names drawn twice.
#include "effect_bench.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

void BM_CreditsRender(benchmark::State& state) {
    static test::EffectRig rig(test::credits_members(), {"quild_credits"});
    rig.call(kMsgReset);
    bench::render_frames(state, rig);
}
BENCHMARK(BM_CreditsRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
