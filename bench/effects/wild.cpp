// The wild effect's frames with a faceted solid of a few hundred faces.
#include "effects/wild.h"

#include "effect_bench.h"
#include "render3d/mesh_fixture.h"

namespace quild {
namespace {

struct WildBench {
    Engine engine;
    CallRecord rec;

    WildBench() {
        allocate_frames(engine);
        rec.engine = &engine;
        WildAssets& a = wild_assets();
        Rng pattern;
        for (Image& image : a.images) {
            image.kind = kImageColour;
            image.width = 640;
            image.height = 480;
            image.colour.resize(kFramePixels);
            for (uint32_t& p : image.colour) p = uint32_t(rng_next(pattern)) * 0x20103u & 0xFFFFFF;
        }
        a.noise.kind = kImageGrey;
        a.noise.width = 640;
        a.noise.height = 128;
        a.noise.grey.assign(640 * 128, 77);
        LoadStatus status;
        testing::mesh_from_bytes(testing::mesh_file_bytes({testing::faceted_sphere(50, 12, 16)}),
                                 a.mesh, status);
        effect_quild_wild(kMsgReset, rec);
    }
};

// One tick of tumbling and one mesh frame: cull, transform, sort, fill, texture pass.
void BM_WildMeshFrame(benchmark::State& state) {
    WildBench fixture;
    bench::run_frames(state, fixture.engine,
                      [&] { bench::advance_then_render(effect_quild_wild, fixture.rec, 1); });
    state.counters["faces"] = double(wild_assets().mesh.objects[0].face_count);
}
BENCHMARK(BM_WildMeshFrame)->Unit(benchmark::kMicrosecond);

void BM_WildGlitchFrame(benchmark::State& state) {
    WildBench fixture;
    bench::run_frames(state, fixture.engine, [&] {
        static_cast<WildState*>(fixture.rec.state)->glitch_ticks = 1;  // the tallest bands
        effect_quild_wild(kMsgRender, fixture.rec);
    });
}
BENCHMARK(BM_WildGlitchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
