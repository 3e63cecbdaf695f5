// One end frame on its heaviest path: the wave band, a darkening map with the
// red tint, and both sparkle passes (levels held at 128, no black frames).
#include "effect_bench.h"
#include "effects/rot_tower_headrot_fface_pack.h"

namespace quild {
namespace {

void BM_EndRender(benchmark::State& state) {
    // Wild's pictures go into the cache as if the wild effect had read them.
    static test::EffectRig rig(test::scene_members(), {"quild_end"}, [](test::LoadedShow& show) {
        const char* names[5] = {"quild\\wild\\1.jpg", "quild\\wild\\2.jpg", "quild\\wild\\3.jpg",
                                "quild\\wild\\4.jpg", "quild\\wild\\5.jpg"};
        for (int i = 0; i < 5; ++i)
            show.install(names[i], test::reddish_photo(0x100000u * uint32_t(i + 1)));
    });
    int32_t* levels = reinterpret_cast<int32_t*>(rig.block.data());
    bench::run_frames(state, rig.engine, [&] {
        levels[0] = levels[2] = levels[3] = 128;
        rig.call(kMsgRender);
    });
}
BENCHMARK(BM_EndRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
