// The headrot effect: one advance and one render (slit-scan, background
// columns, key pass, bands), with and without the fade.
#include "effect_bench.h"
#include "effects/rot_tower_headrot_fface_pack.h"

namespace quild {
namespace {

std::vector<PackMember> members() {
    std::vector<PackMember> m = test::headrot_members();
    m.push_back(test::wave_member());
    return m;
}

// Argument 1: key Q, the fade running (restarted every 16 frames).
void BM_HeadrotFrame(benchmark::State& s) {
    static test::EffectRig r(members(), {"quild_headrot"});
    r.input = bench::key_down('Q');
    r.call(kMsgReset);
    int frame = 0;
    bench::run_frames(s, r.engine, [&] {
        if (s.range(0) && frame++ % 16 == 0) r.call(kMsgInput);
        bench::advance_then_render(r, 0);
    });
}
BENCHMARK(BM_HeadrotFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
