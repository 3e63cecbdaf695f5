// One end frame on its heaviest path: the wave band, a darkening map with the
// red tint, and both sparkle passes (levels held at 128, no black frames).
#include <benchmark/benchmark.h>

#include "effects/rot_tower_headrot_fface_pack.h"
#include "render3d/wild.h"

namespace quild {
namespace {

void BM_EndRender(benchmark::State& state) {
    Engine engine;
    {
        TempPack pack(test::scene_members());
        const std::string error = test::load_effects_from(
            engine, pack.path,
            {effect_quild, effect_quild_tv, effect_quild_tower, effect_quild_fface});
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    for (int i = 0; i < 5; ++i)
        wild_assets().images[size_t(i)] = test::reddish_photo(0x100000u * uint32_t(i + 1));
    allocate_frames(engine);
    CallRecord rec;
    rec.engine = &engine;
    effect_quild_end(kMsgLoad, rec);
    int32_t* levels = static_cast<int32_t*>(rec.state);
    for (auto _ : state) {
        levels[0] = levels[2] = levels[3] = 128;
        effect_quild_end(kMsgRender, rec);
        benchmark::DoNotOptimize(engine.render_target[240 * 640 + 320]);
    }
}
BENCHMARK(BM_EndRender)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
