// The fface effect: one advance and one render through its whole cycle
// (strips, flash, sweep, head trail, clouds), with the face sweep running.
#include <benchmark/benchmark.h>

#include "effects/rot_tower_headrot_fface_pack.h"

namespace quild {
namespace {

test::EffectRig& rig() {
    static test::EffectRig r(
        [] {
            std::vector<PackMember> m = test::tv_members();
            m.push_back(test::wave_member());
            for (PackMember& t : test::fface_members()) m.push_back(t);
            return m;
        }(),
        {effect_quild, effect_quild_tv, effect_quild_fface});
    return r;
}

void BM_FfaceFrame(benchmark::State& s) {
    test::EffectRig& r = rig();
    InputRecord input;
    input.kind = kInputKeyDown;
    input.key = 'Q';
    r.rec.input = &input;
    effect_quild_fface(kMsgReset, r.rec);
    int frame = 0;
    for (auto _ : s) {
        if (frame++ % 32 == 0) effect_quild_fface(kMsgInput, r.rec);  // sweep again
        r.engine.clock.show_time += 10;
        r.rec.ticks = 1;
        effect_quild_fface(kMsgAdvance, r.rec);
        effect_quild_fface(kMsgRender, r.rec);
        benchmark::DoNotOptimize(r.engine.render_target[240 * 640 + 320]);
    }
}
BENCHMARK(BM_FfaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
