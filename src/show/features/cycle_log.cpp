// --cycle-log FILE: a looping headless run appends one line per cycle of the
// show, with its frame count, a hash of all its presented frames and the
// process's resident memory, so that a long run can be checked for drift and
// leaks:
//   cycle 3: 18801 frames, hash 5f0c2ad1e3b4c597, rss 81234 kB
// The cycle in progress when the run ends is logged as "(unfinished)".
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/headless/frame_sink.h"
#include "show/engine.h"
#include "show/feature.h"
#include "show/option_values.h"

namespace quild {
namespace {

using S = RunSettings;
using V = std::string_view;

const OptionRow kOptions[] = {
    {"--cycle-log", nullptr, "FILE",
     "headless --loop: append frames, frame hash and memory of each cycle",
     [](S& s, V v) { return set_text(s.cycle_log, v); }},
};

const OptionRule kRules[] = {
    {[](const S& s) { return !s.cycle_log.empty() && (!s.headless || !s.loop); },
     "--cycle-log logs the cycles of a --headless --loop run"},
};

constexpr uint64_t kPrime = 0x9E3779B97F4A7C15ull;

uint64_t rotl(uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}

// Resident memory of this process in kB, from /proc/self/status.
long resident_kb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// 64-bit hash of a surface's 640 visible pixels per row, several times
// faster than the byte-wise FNV-1a of the test sinks.
uint64_t fast_surface_hash(const uint8_t* pixels, int32_t pitch, int32_t display_mode) {
    const size_t row_bytes = display_mode == 0 ? 640 * 4 : display_mode == 1 ? 640 * 3 : 640 * 2;
    // Four independent lanes keep the multiplier busy; rows are whole words
    // at every depth (2560, 1920 and 1280 bytes).
    uint64_t lane[4] = {1, 2, 3, 4};
    for (int32_t y = 0; y < 480; ++y) {
        const uint8_t* row = pixels + size_t(y) * size_t(pitch);
        for (size_t i = 0; i + 32 <= row_bytes; i += 32) {
            for (int k = 0; k < 4; ++k) {
                uint64_t w;
                std::memcpy(&w, row + i + size_t(k) * 8, 8);
                lane[k] = rotl((lane[k] ^ w) * kPrime, 29);
            }
        }
    }
    uint64_t h = lane[0];
    for (int k = 1; k < 4; ++k) h = rotl(h * kPrime, 31) ^ lane[k];
    return h;
}

class CycleLogRun final : public FeatureRun, public platform::FrameSink {
  public:
    CycleLogRun(const Engine& engine, std::FILE* file) : engine_(engine), file_(file) {}
    ~CycleLogRun() override { std::fclose(file_); }

    bool frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode,
               uint64_t /*frame_index*/) override {
        if (!engine_.clock.started) return true;
        // The first timeline frame of a cycle closes the one before.
        if (engine_.clock.frames == 1 && frames_ > 0) {
            log(true);
            ++cycle_;
            frames_ = 0;
            hash_ = 0;
        }
        hash_ = rotl(hash_ * kPrime, 23) ^ fast_surface_hash(pixels, pitch, display_mode);
        ++frames_;
        return true;
    }

    bool finish(bool) override {
        if (frames_ > 0) log(false);
        frames_ = 0;
        std::fflush(file_);
        return true;
    }

  private:
    void log(bool finished) {
        std::fprintf(file_, "cycle %llu%s: %llu frames, hash %016llx, rss %ld kB\n",
                     static_cast<unsigned long long>(cycle_ + 1), finished ? "" : " (unfinished)",
                     static_cast<unsigned long long>(frames_),
                     static_cast<unsigned long long>(hash_), resident_kb());
        std::fflush(file_);
    }

    const Engine& engine_;
    std::FILE* file_;
    uint64_t cycle_ = 0;
    uint64_t frames_ = 0;
    uint64_t hash_ = 0;
};

std::unique_ptr<FeatureRun> start(FeatureStart& start, std::string& error) {
    const std::string& path = start.settings.cycle_log;
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto run = std::make_unique<CycleLogRun>(start.engine, file);
    start.sinks.push_back(run.get());
    return run;
}

}  // namespace

extern const Feature feature_cycle_log = {"cycle_log", kOptions, kRules,
                                          [](const S& s) { return !s.cycle_log.empty(); }, start};

}  // namespace quild
