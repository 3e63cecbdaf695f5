// The tower effect: one advance and one render with the tower and signal on
// screen (band, signal, sixteen keyed slices, snow fill), with and without the
// burn. The tower is mostly transparent with a few snow squares, as a drawn one is.
#include "effect_bench.h"
#include "effects/rot_tower_headrot_fface_pack.h"

namespace quild {
namespace {

std::vector<PackMember> members() {
    std::vector<PackMember> m = test::tv_members();
    for (PackMember& t : test::tower_members(true)) m.push_back(t);
    return m;
}

// Argument 1: key W (burning, threshold stays in range by a reset every 24 frames).
void BM_TowerFrame(benchmark::State& s) {
    static test::EffectRig r(members(), {"quild_tower"});
    r.input = bench::key_down('Q');
    int frame = 0;
    bench::run_frames(s, r.engine, [&] {
        if (frame++ % 24 == 0) {
            r.call(kMsgReset);
            r.input.key = 'Q';  // every slice on screen, the signal in view
            r.call(kMsgInput);
            r.input.key = 'W';
            if (s.range(0)) r.call(kMsgInput);
        }
        bench::advance_then_render(r, 1);
    });
}
BENCHMARK(BM_TowerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
