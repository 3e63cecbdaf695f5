// The cycle log of a looping headless run: one line per cycle of the show,
// with its frame count, a hash of all its presented frames and the process's
// resident memory, so that a long run can be checked for drift and leaks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/headless/frame_sink.h"

namespace quild {
struct Engine;
}

namespace quild::app {

// 64-bit hash of a surface's 640 visible pixels per row, several times faster
// than the byte-wise FNV-1a of the test sinks.
uint64_t fast_surface_hash(const uint8_t* pixels, int32_t pitch, int32_t display_mode);

// Passes every frame on to `next` (may be null) and appends to FILE at the
// end of each cycle (the first timeline frame of the next one):
//   cycle 3: 18801 frames, hash 5f0c2ad1e3b4c597, rss 81234 kB
// The cycle in progress when the run ends is logged as "(unfinished)".
class CycleLogSink : public platform::FrameSink {
  public:
    CycleLogSink(const Engine& engine, std::FILE* file, platform::FrameSink* next)
        : engine_(engine), file_(file), next_(next) {}
    ~CycleLogSink() override;
    bool frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode,
               uint64_t frame_index) override;

  private:
    void log(bool finished);

    const Engine& engine_;
    std::FILE* file_;
    platform::FrameSink* next_;
    uint64_t cycle_ = 0;
    uint64_t frames_ = 0;
    uint64_t hash_ = 0;
};

}  // namespace quild::app
