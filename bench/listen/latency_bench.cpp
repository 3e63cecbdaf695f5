// The latency of a live input: from a click entering the capture buffer to
// the frame that applies its rule's event, with SDL's disk audio driver
// playing a click track into the capture device in real time (256-sample
// blocks at 48 kHz) and a frame every 10 ms as the frame timer makes them.
//
// Each frame reads what the device delivered, analyses it and runs the sound
// rules, as the frame tick does; a click's entry time is where its sample
// lies in the block the device delivered, counted back from the delivery.
// The frame then draws and presents the picture (the show's own frame time,
// about 0.4 ms for the default show, comes on top).
//
// Counters: `level_ms_*` for `sound level > 0.5` and `onset_ms_*` for
// `sound onset`; the bound for both is one block and one frame: 15.3 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "events/sound_match.h"
#include "listen/signals.h"
#include "media/listen/live_listening.h"
#include "platform/backend.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr double kSeconds = 8.0;

struct Figures {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double max() const { return ms.empty() ? -1 : *std::max_element(ms.begin(), ms.end()); }
    double mean() const {
        double sum = 0;
        for (double v : ms) sum += v;
        return ms.empty() ? -1 : sum / double(ms.size());
    }
};

// The argument tells the rules apart: strobo for the level, cross for the onset.
void collect(void* user, const char*, const char* argument) {
    static_cast<std::vector<std::string>*>(user)->push_back(argument);
}

void BM_LiveLatency(benchmark::State& state) {
    // Clicks four times a second, each a few milliseconds later than the last
    // so that they land at every point of a block and of a frame.
    std::vector<double> times;
    for (int i = 0; i < int(kSeconds * 4) - 2; ++i) times.push_back(0.5 + 0.25 * i + 0.0013 * i);
    const std::vector<float> track = quild::test::clicks(times, kSeconds, kRate);
    const std::string path = "/tmp/quild_latency_bench_" + std::to_string(getpid()) + ".raw";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(track.data(), sizeof(float), track.size(), f);
        std::fclose(f);
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);
    const quild::platform::Backend* sdl =
        quild::platform::find_backend(quild::platform::built_in_backends(), "sdl");
    if (sdl == nullptr || sdl->open_capture == nullptr) {
        state.SkipWithError("built without the SDL backend");
        return;
    }

    quild::ControlMap map;
    std::vector<quild::ControlMapError> errors;
    quild::parse_control_map("sound level > 0.5 -> fader,strobo\nsound onset -> fader,cross\n", map,
                             errors);
    Figures level, onset;
    for (auto _ : state) {
        std::string error;
        auto capture = sdl->open_capture("default", quild::media::kListenBlock, error);
        if (!capture) {
            state.SkipWithError(error.c_str());
            return;
        }
        quild::media::LiveListening listening(std::move(capture), 0.3f);
        std::vector<quild::SoundRuleState> states(map.rules.size());
        quild::SoundReading readings[64];
        std::vector<std::string> fired;
        auto next = std::chrono::steady_clock::now();
        const auto end = next + std::chrono::duration<double>(kSeconds);
        while (next < end) {
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            const size_t heard = listening.hear(readings, 64);
            for (size_t i = 0; i < heard; ++i)
                quild::hear_sound(map, states, readings[i], listening.block_seconds());
            fired.clear();
            quild::emit_sound_events(map, states, &fired, collect);
            if (fired.empty()) continue;
            const int64_t now_us = std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count();
            // The latest click the device has delivered, and when it entered.
            const int64_t end_sample = listening.newest_block_end();
            double click = -1;
            for (double t : times)
                if (int64_t(t * kRate) < end_sample) click = t;
            if (click < 0) continue;
            const double entered_us = double(listening.newest_block_heard_us()) -
                                      double(end_sample - int64_t(click * kRate)) * 1e6 / kRate;
            const double ms = (double(now_us) - entered_us) / 1000.0;
            for (const std::string& what : fired) (what == "strobo" ? level : onset).add(ms);
        }
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILEIN");
    std::remove(path.c_str());
    state.counters["clicks"] = double(times.size());
    state.counters["level_n"] = double(level.ms.size());
    state.counters["level_ms_max"] = level.max();
    state.counters["level_ms_mean"] = level.mean();
    state.counters["onset_n"] = double(onset.ms.size());
    state.counters["onset_ms_max"] = onset.max();
    state.counters["onset_ms_mean"] = onset.mean();
}
BENCHMARK(BM_LiveLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
