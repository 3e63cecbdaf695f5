// The rot effect: one advance and one render (window copy, remap through the
// index map, inverted bands, noise strips) at the sine's low and high ends.
#include <benchmark/benchmark.h>

#include "effects/rot_tower_headrot_fface_pack.h"

namespace quild {
namespace {

struct RotBlock {
    int32_t scroll_row;
    float phase;
};

test::EffectRig& rig() {
    static test::EffectRig r(
        [] {
            std::vector<PackMember> m = test::rot_members();
            m.push_back(test::wave_member());
            return m;
        }(),
        {effect_quild, effect_quild_rot});
    return r;
}

// Argument: the sine phase in hundredths (-157: fewest bands and strips, 157: most).
void BM_RotFrame(benchmark::State& s) {
    test::EffectRig& r = rig();
    effect_quild_rot(kMsgReset, r.rec);
    for (auto _ : s) {
        static_cast<RotBlock*>(r.rec.state)->phase = float(s.range(0)) / 100.0f;
        r.rec.ticks = 0;
        effect_quild_rot(kMsgAdvance, r.rec);
        effect_quild_rot(kMsgRender, r.rec);
        benchmark::DoNotOptimize(r.engine.render_target[240 * 640 + 320]);
    }
}
BENCHMARK(BM_RotFrame)->Arg(-157)->Arg(157)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
