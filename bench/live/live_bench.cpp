// What a live show adds to a frame: drawing the overlay into the back buffer
// at each depth, the engine thread's hand-over of the score to the record
// writer, and the writer's own rewrite of the file (off the frame path).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "effects/effects.h"
#include "show/engine.h"
#include "events/sequence.h"
#include "show/overlay_view.h"
#include "live/record_writer.h"
#include "effects/effects.h"
#include "mixer/mixer.h"

namespace quild {
namespace {

// A score the size of the default show's after a performance: 2,000 entries.
std::unique_ptr<Engine> performed_engine() {
    auto engine = std::make_unique<Engine>();
    engine->mixer.effects = default_effect_table();
    std::string text;
    for (int32_t i = 0; i < 2000; ++i) {
        append_score_line(text, i * 90, i % 3 ? "midi" : "key_down", i % 3 ? "101,64" : "up,Q");
    }
    load_sequence_text(engine->sequence, text);
    skip_until(engine->sequence, 90000);
    engine->clock.show_time = 90000;
    engine->clock.end_time = 188000;
    engine->live.osc_address = "127.0.0.1:9000";
    std::snprintf(engine->mixer.state.transition_name, 32, "luma_key");
    engine->mixer.state.cross_fade = 200;
    return engine;
}

void BM_Overlay(benchmark::State& state) {
    const auto mode = int32_t(state.range(0));
    const int32_t pitch = 640 * (mode == 0 ? 4 : mode == 1 ? 3 : 2);
    std::vector<uint8_t> surface(size_t(pitch) * 480, 0x5A);
    auto engine = performed_engine();
    for (auto _ : state) {
        draw_overlay(*engine, {surface.data(), pitch, mode});
        benchmark::DoNotOptimize(surface.data());
    }
}
BENCHMARK(BM_Overlay)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The engine thread's part of a record write: copying the score for the writer.
void BM_RecordHandOver(benchmark::State& state) {
    auto engine = performed_engine();
    const std::string path = "/tmp/quild_bench_record_" + std::to_string(getpid()) + ".txt";
    RecordWriter writer(path);
    uint32_t now = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++engine->sequence.revision;  // a change to hand over, the score's size kept
        while (writer.busy()) std::this_thread::yield();
        state.ResumeTiming();
        now += kRecordIntervalMs;
        writer.after_frame(engine->sequence, now);
    }
    writer.finish();
    std::remove(path.c_str());
}
BENCHMARK(BM_RecordHandOver)->Unit(benchmark::kMicrosecond);

// The writer thread's part: the score's text, written, flushed and renamed.
void BM_RecordRewrite(benchmark::State& state) {
    auto engine = performed_engine();
    const std::string path = "/tmp/quild_bench_record_" + std::to_string(getpid()) + ".txt";
    std::string error;
    for (auto _ : state) {
        const std::string text = sequence_to_text(engine->sequence);
        if (!write_file_atomically(path, text, error)) state.SkipWithError(error.c_str());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_RecordRewrite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quild
