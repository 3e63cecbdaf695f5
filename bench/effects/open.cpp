// One open frame with half the face uncovered and the band in the middle.
#include "effect_bench.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

void BM_OpenRender(benchmark::State& state) {
    static test::EffectRig rig(test::open_members(), {"quild_open"});
    rig.call(kMsgReset);
    reinterpret_cast<int32_t*>(rig.block.data())[2] = 128;
    bench::render_frames(state, rig);
}
BENCHMARK(BM_OpenRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
