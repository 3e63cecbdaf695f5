// The wild effect's frames with a faceted solid of a few hundred faces.
#include "effects/wild.h"

#include "effect_bench.h"
#include "render3d/mesh_fixture.h"

namespace quild {
namespace {

// The effect's per-show data filled with fixtures instead of loaded.
struct WildBench {
    Engine engine;
    InputRecord input;
    EffectInstance effect{test::effect_named("quild_wild")};
    std::vector<uint8_t> block = std::vector<uint8_t>(sizeof(WildState));
    Image pictures[5], noise;

    WildAssets& assets() { return *static_cast<WildAssets*>(effect.data()); }
    void call(uint8_t message, uint8_t ticks = 0) {
        test::call_effect(engine, effect, block, input, message, ticks);
    }

    WildBench() {
        allocate_frames(engine);
        WildAssets& a = assets();
        Rng pattern;
        for (int j = 0; j < 5; ++j) {
            Image& image = pictures[j];
            image.kind = kImageColour;
            image.width = 640;
            image.height = 480;
            image.colour.resize(kFramePixels);
            for (uint32_t& p : image.colour) p = uint32_t(rng_next(pattern)) * 0x20103u & 0xFFFFFF;
            a.images[size_t(j)] = &image;
        }
        noise.kind = kImageGrey;
        noise.width = 640;
        noise.height = 128;
        noise.grey.assign(640 * 128, 77);
        a.noise = &noise;
        LoadStatus status;
        testing::mesh_from_bytes(testing::mesh_file_bytes({testing::faceted_sphere(50, 12, 16)}),
                                 a.mesh, status);
        call(kMsgReset);
    }
};

// One tick of tumbling and one mesh frame: cull, transform, sort, fill, texture pass.
void BM_WildMeshFrame(benchmark::State& state) {
    WildBench fixture;
    bench::run_frames(state, fixture.engine, [&] {
        fixture.call(kMsgAdvance, 1);
        fixture.call(kMsgRender);
    });
    state.counters["faces"] = double(fixture.assets().mesh.objects[0].face_count);
}
BENCHMARK(BM_WildMeshFrame)->Unit(benchmark::kMicrosecond);

void BM_WildGlitchFrame(benchmark::State& state) {
    WildBench fixture;
    bench::run_frames(state, fixture.engine, [&] {
        reinterpret_cast<WildState*>(fixture.block.data())->glitch_ticks = 1;  // the tallest bands
        fixture.call(kMsgRender);
    });
}
BENCHMARK(BM_WildGlitchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
