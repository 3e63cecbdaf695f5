// The headrot effect: one advance and one render (slit-scan, background
// columns, key pass, bands), with and without the fade.
#include <benchmark/benchmark.h>

#include "effects/rot_tower_headrot_fface_pack.h"

namespace quild {
namespace {

test::EffectRig& rig() {
    static test::EffectRig r(
        [] {
            std::vector<PackMember> m = test::headrot_members();
            m.push_back(test::wave_member());
            return m;
        }(),
        {effect_quild, effect_quild_headrot});
    return r;
}

// Argument 1: key Q, the fade running (restarted every 16 frames).
void BM_HeadrotFrame(benchmark::State& s) {
    test::EffectRig& r = rig();
    InputRecord input;
    input.kind = kInputKeyDown;
    input.key = 'Q';
    r.rec.input = &input;
    effect_quild_headrot(kMsgReset, r.rec);
    int frame = 0;
    for (auto _ : s) {
        if (s.range(0) && frame++ % 16 == 0) effect_quild_headrot(kMsgInput, r.rec);
        effect_quild_headrot(kMsgAdvance, r.rec);
        effect_quild_headrot(kMsgRender, r.rec);
        benchmark::DoNotOptimize(r.engine.render_target[240 * 640 + 320]);
    }
}
BENCHMARK(BM_HeadrotFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
