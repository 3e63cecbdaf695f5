// One title step: an inverted or a plain frame and the keyed logo (both kinds alternate).
#include "effect_bench.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

void BM_TitleRender(benchmark::State& state) {
    static test::EffectRig rig(test::title_members(), {"quild_title"});
    rig.call(kMsgReset);
    bench::render_frames(state, rig);
}
BENCHMARK(BM_TitleRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
