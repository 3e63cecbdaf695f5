// One end frame on its heaviest path: the wave band, a darkening map with the
// red tint, and both sparkle passes (levels held at 128, no black frames).
#include "effect_bench.h"
#include "effects/rot_tower_headrot_fface_pack.h"
#include "effects/wild.h"

namespace quild {
namespace {

void BM_EndRender(benchmark::State& state) {
    static test::EffectRig rig(test::scene_members(), {effect_quild, effect_quild_tv,
                                                       effect_quild_tower, effect_quild_fface});
    for (int i = 0; i < 5; ++i)
        wild_assets().images[size_t(i)] = test::reddish_photo(0x100000u * uint32_t(i + 1));
    effect_quild_end(kMsgLoad, rig.rec);
    int32_t* levels = static_cast<int32_t*>(rig.rec.state);
    bench::run_frames(state, rig.engine, [&] {
        levels[0] = levels[2] = levels[3] = 128;
        effect_quild_end(kMsgRender, rig.rec);
    });
}
BENCHMARK(BM_EndRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
