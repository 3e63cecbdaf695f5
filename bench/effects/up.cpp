// One up frame: a line of bars from the headrot cover copied to every row.
#include "effect_bench.h"
#include "effects/rot_tower_headrot_fface_pack.h"

namespace quild {
namespace {

void BM_UpRender(benchmark::State& state) {
    static test::EffectRig rig(test::headrot_members(), {"quild_up"});
    bench::render_frames(state, rig);
}
BENCHMARK(BM_UpRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
