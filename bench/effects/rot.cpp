// The rot effect: one advance and one render (window copy, remap through the
// index map, inverted bands, noise strips) at the sine's low and high ends.
#include "effect_bench.h"
#include "effects/rot_tower_headrot_fface_pack.h"

namespace quild {
namespace {

struct RotBlock {
    int32_t scroll_row;
    float phase;
};

std::vector<PackMember> members() {
    std::vector<PackMember> m = test::rot_members();
    m.push_back(test::wave_member());
    return m;
}

// Argument: the sine phase in hundredths (-157: fewest bands and strips, 157: most).
void BM_RotFrame(benchmark::State& s) {
    static test::EffectRig r(members(), {"quild_rot"});
    r.call(kMsgReset);
    bench::run_frames(s, r.engine, [&] {
        r.state<RotBlock>().phase = float(s.range(0)) / 100.0f;
        bench::advance_then_render(r, 0);
    });
}
BENCHMARK(BM_RotFrame)->Arg(-157)->Arg(157)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
