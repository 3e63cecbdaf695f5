// Time per frame of each transition (mix_frame with two cheap decks) at faders
// 1, 128 and 254, next to a memcpy that moves as much memory.
//
// Decks: "solid" fills one colour per deck; "noise" copies a fixed noise
// picture per deck (the worst case for the level blends, whose fast path needs
// 16 neighbouring pixels of equal weight). The colour table is the ramp, which
// the vector paths of the blends compute. The blends also run once per path
// ("/path:0" scalar lookups, 1 AVX2, 2 AVX-512).
//
// "As much memory" counts the bytes the frame's work reads and writes,
// deck rendering included: a memcpy of N bytes reads N and writes N, so the
// baseline copies (reads + writes) / 2 bytes. Counters: memcpy_us (baseline
// per frame), ratio (transition time / baseline; the target is at most 2 for the
// blending transitions).
#include "mixer/transitions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect_api/effect_adapter.h"
#include "mixer/blend.h"
#include "mixer/mixer.h"
#include "resources/colour_table.h"
#include "show/engine.h"

namespace quild {
namespace {

constexpr double kFrameBytes = double(kFramePixels) * 4;

template <uint32_t Colour>
struct Solid {
    struct State {
        uint32_t colour;
    };
    static void on_reset(State& live, NoShared&, FrameContext&) { live.colour = Colour; }
    static void on_render(State& live, NoShared&, FrameContext& frame) {
        std::fill_n(frame.target, kFramePixels, live.colour);
    }
};

template <uint32_t Seed>
struct Noise {
    struct State {
        uint32_t unused;
    };
    struct Shared {
        std::vector<uint32_t> picture;
    };
    static void on_load(Shared& shared, const LoadContext&) {
        shared.picture.resize(kFramePixels);
        uint32_t x = Seed;
        for (uint32_t& p : shared.picture) {
            x = x * 1664525u + 1013904223u;
            p = x >> 8;
        }
    }
    static void on_render(State&, Shared& shared, FrameContext& frame) {
        std::copy(shared.picture.begin(), shared.picture.end(), frame.target);
    }
};

template <class E>
inline constexpr EffectEntry kEntry = effect_entry<E>();

std::unique_ptr<Engine> bench_engine(bool noise) {
    auto engine = std::make_unique<Engine>();
    allocate_frames(*engine);
    if (noise) {
        engine->mixer.effects = {{&kEntry<Noise<1u>>, "solid_down", 1},
                                 {&kEntry<Noise<2u>>, "solid_up", 1}};
    } else {
        engine->mixer.effects = {{&kEntry<Solid<0x204060u>>, "solid_down", 1},
                                 {&kEntry<Solid<0xC0A080u>>, "solid_up", 1}};
    }
    // No pack: the tables are filled below.
    load_effects(engine->mixer, effect_load_context(*engine), mixer_frames(*engine));
    init_mixer_buffers(engine->mixer);
    reset_mixer_state(engine->mixer);
    engine->mixer.colour_table.resize(128 * 256);
    for (int k = 0; k < 128; ++k)
        for (int v = 0; v < 256; ++v) engine->mixer.colour_table[size_t(k) * 256 + v] = v * k / 127;
    note_colour_table(engine->mixer);  // the ramp, as in the default show: computed
    Image& map = engine->mixer.fader_maps[0];
    map.kind = kImageGrey;
    map.width = kFrameWidth;
    map.height = kFrameHeight;
    map.grey.resize(kFramePixels);
    for (size_t i = 0; i < kFramePixels; ++i) map.grey[i] = uint8_t((i % 640 + i / 640) & 0xFF);
    assign_effect(engine->mixer, mixer_frames(*engine), "down", "solid_down");
    assign_effect(engine->mixer, mixer_frames(*engine), "up", "solid_up");
    return engine;
}

// Frames of memory read plus written by one mixed frame at fader f (1-254):
// the deck renders (a solid deck writes a frame, a noise deck also reads one)
// and the transition's own reads and writes.
double traffic_frames(const std::string& name, int32_t f, bool noise) {
    const double per_deck = noise ? 2 : 1;
    if (name == "strobo") return per_deck;
    double own = 2;  // a frame copied from the deck buffers
    if (name == "cross" || name == "luma_key" || name == "shade") own = 4;  // read 3, write 1
    if (name == "map") own = 0.25 + 1 + 1;                                  // map, up buffer, frame
    if (name == "1stripe") own = 2.0 * (f * 479 / 255) / 480;
    return 2 * per_deck + own;
}

double memcpy_seconds(size_t bytes) {
    static std::vector<uint8_t> from(size_t(8 * kFrameBytes), 1), to(size_t(8 * kFrameBytes));
    double best = 1e9;
    for (int run = 0; run < 30; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

void BM_Transition(benchmark::State& state, const char* name, bool noise) {
    auto engine = bench_engine(noise);
    const int32_t f = int32_t(state.range(0));
    engine->mixer.blend_path_limit = uint8_t(state.range(1));
    std::snprintf(engine->mixer.state.transition_name, sizeof engine->mixer.state.transition_name,
                  "%s", name);
    engine->mixer.state.cross_fade = f;
    for (auto _ : state) {
        mix_frame(engine->mixer, mixer_frames(*engine), 1);
        benchmark::DoNotOptimize(engine->frame_buffer.data());
        benchmark::ClobberMemory();
    }
    const double baseline =
        memcpy_seconds(size_t(traffic_frames(name, f, noise) * kFrameBytes / 2));
    state.counters["memcpy_us"] = baseline * 1e6;
    state.counters["ratio"] = benchmark::Counter(
        baseline, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void register_all() {
    for (bool noise : {false, true}) {
        for (const TransitionRow& row : kTransitions) {
            const std::string name = row.name;
            const bool blends = name == "cross" || name == "luma_key" || name == "shade";
            const std::string label = std::string(noise ? "noise/" : "solid/") + name;
            const char* transition = row.name;
            auto* b = benchmark::RegisterBenchmark(label.c_str(),
                                                   [transition, noise](benchmark::State& st) {
                                                       BM_Transition(st, transition, noise);
                                                   });
            // On a shared machine the fastest of several repetitions is the
            // one to compare (--benchmark_repetitions=N shows it as "_min").
            b->ArgNames({"fader", "path"})->Unit(benchmark::kMicrosecond);
            b->ComputeStatistics("min", [](const std::vector<double>& v) {
                return *std::min_element(v.begin(), v.end());
            });
            for (int64_t f : {1, 128, 254}) {
                if (!blends) {
                    b->Args({f, best_drawing_path()});
                    continue;
                }
                for (int64_t path = 0; path <= best_drawing_path(); ++path) b->Args({f, path});
            }
        }
    }
}

const int registered = (register_all(), 0);

}  // namespace
}  // namespace quild
