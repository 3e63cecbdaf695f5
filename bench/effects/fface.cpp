// The fface effect: one advance and one render through its whole cycle
// (strips, flash, sweep, head trail, clouds), with the face sweep running.
#include "effect_bench.h"
#include "effects/rot_tower_headrot_fface_pack.h"

namespace quild {
namespace {

std::vector<PackMember> members() {
    std::vector<PackMember> m = test::tv_members();
    m.push_back(test::wave_member());
    for (PackMember& t : test::fface_members()) m.push_back(t);
    return m;
}

void BM_FfaceFrame(benchmark::State& s) {
    static test::EffectRig r(members(), {"quild_fface"});
    r.input = bench::key_down('Q');
    r.call(kMsgReset);
    int frame = 0;
    bench::run_frames(s, r.engine, [&] {
        if (frame++ % 32 == 0) r.call(kMsgInput);  // sweep again
        r.engine.clock.show_time += 10;
        bench::advance_then_render(r, 1);
    });
}
BENCHMARK(BM_FfaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
