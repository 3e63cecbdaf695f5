// One doc frame: the weave and a set of torn photograph strips.
#include "effect_bench.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

void BM_DocRender(benchmark::State& state) {
    static test::EffectRig rig(test::doc_members(), {effect_quild_doc});
    effect_quild_doc(kMsgReset, rig.rec);
    bench::render_frames(state, rig, effect_quild_doc);
}
BENCHMARK(BM_DocRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
