// The cost of hosting frei0r plugins: a cheap filter (invert0r) run on its
// own against the same filter as a deck's chain (binding, parameters, the
// frames it reads and writes), and the red-blue swap an RGBA8888 plugin
// needs on each input and output.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/frame.h"
#include "core/load_status.h"
#include "effect_api/image_cache.h"
#include "mixer/mixer.h"
#include "resources/frei0r/frei0r_catalog.h"
#include "resources/frei0r/frei0r_instance.h"
#include "resources/pack.h"

namespace quild {
namespace {

std::vector<uint32_t> picture() {
    std::vector<uint32_t> p(kSpareFramePixels);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;
    return p;
}

void BM_Invert0rAlone(benchmark::State& state) {
    Frei0rCatalog catalog = find_frei0r_plugins();
    Frei0rPlugin* plugin = find_frei0r(catalog, "frei0r.invert0r");
    Frei0rInstance instance;
    if (plugin == nullptr || !instance.make(*plugin)) {
        state.SkipWithError("frei0r.invert0r is not installed");
        return;
    }
    const std::vector<uint32_t> in = picture();
    std::vector<uint32_t> out(kSpareFramePixels);
    double t = 0;
    for (auto _ : state) {
        instance.run(t, in.data(), nullptr, out.data());
        t += 0.01;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Invert0rAlone)->Unit(benchmark::kMicrosecond);

// One filter on the down deck: the deck draws into a frame of its own and
// the filter writes the target.
void BM_Invert0rAsDeckFilter(benchmark::State& state) {
    Frei0rCatalog catalog = find_frei0r_plugins();
    MixerContext mixer;
    mixer.plugins = &catalog;
    Pack pack;
    LoadStatus status;
    ImageCache images;
    load_plugin_entries(mixer, LoadContext{pack, status, images, "", &catalog});
    if (!add_filter(mixer, 0, "frei0r.invert0r").empty()) {
        state.SkipWithError("frei0r.invert0r is not installed");
        return;
    }
    std::vector<uint32_t> target = picture();
    Rng rng{};
    MixerFrames frames{.target = target.data(), .rng = rng, .scratch = {}, .grey_scratch = {}};
    uint32_t* drawn = deck_drawing_frame(mixer, 0, target.data());
    const std::vector<uint32_t> source = picture();
    std::copy(source.begin(), source.end(), drawn);
    for (auto _ : state) {
        apply_filters(mixer, frames, 0, drawn);
        frames.show_time += 10;
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_Invert0rAsDeckFilter)->Unit(benchmark::kMicrosecond);

void BM_SwapRedBlue(benchmark::State& state) {
    const std::vector<uint32_t> in = picture();
    std::vector<uint32_t> out(kSpareFramePixels);
    for (auto _ : state) {
        swap_red_blue(in.data(), out.data(), kFramePixels);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SwapRedBlue)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quild
