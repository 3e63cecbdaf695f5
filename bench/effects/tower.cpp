// The tower effect: one advance and one render with the tower and signal on
// screen (band, signal, sixteen keyed slices, snow fill), with and without the
// burn. The tower is mostly transparent with a few snow squares, as a drawn one is.
#include <benchmark/benchmark.h>

#include "effects/rot_tower_headrot_fface_pack.h"

namespace quild {
namespace {

test::EffectRig& rig() {
    static test::EffectRig r(
        [] {
            std::vector<PackMember> m = test::tv_members();
            for (PackMember& t : test::tower_members(true)) m.push_back(t);
            return m;
        }(),
        {effect_quild_tv, effect_quild_doc, effect_quild_tower});
    return r;
}

// Argument 1: key W (burning, threshold stays in range by a reset every 24 frames).
void BM_TowerFrame(benchmark::State& s) {
    test::EffectRig& r = rig();
    InputRecord input;
    input.kind = kInputKeyDown;
    r.rec.input = &input;
    int frame = 0;
    for (auto _ : s) {
        if (frame++ % 24 == 0) {
            effect_quild_tower(kMsgReset, r.rec);
            input.key = 'Q';  // every slice on screen, the signal in view
            effect_quild_tower(kMsgInput, r.rec);
            input.key = 'W';
            if (s.range(0)) effect_quild_tower(kMsgInput, r.rec);
        }
        r.rec.ticks = 1;
        effect_quild_tower(kMsgAdvance, r.rec);
        effect_quild_tower(kMsgRender, r.rec);
        benchmark::DoNotOptimize(r.engine.render_target[240 * 640 + 320]);
    }
}
BENCHMARK(BM_TowerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
