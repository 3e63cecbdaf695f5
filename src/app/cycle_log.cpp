/*
 * Hashes each presented frame into a running per-cycle hash inside a frame sink that passes every
 * frame on unchanged. When the engine's clock reaches the first timeline frame of a new cycle, the
 * previous cycle's line is written and the counters are reset. The destructor writes the cycle
 * still in progress, and frames before the clock starts are forwarded without being counted.
 */
#include "app/cycle_log.h"

#include <cstring>

#include "show/engine.h"

namespace quild::app {
namespace {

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

}  // namespace

uint64_t fast_surface_hash(const uint8_t* pixels, int32_t pitch, int32_t display_mode) {
    // Display mode 0 means 4 bytes per pixel, 1 means 3, and any other value 2. Only 480 rows of
    // 640 pixels are read, with `pitch` stepping between rows, so any row padding is never hashed.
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
    // The lanes are folded in a fixed order, so the result depends on which lane held which word.
    uint64_t h = lane[0];
    for (int k = 1; k < 4; ++k) h = rotl(h * kPrime, 31) ^ lane[k];
    return h;
}

CycleLogSink::~CycleLogSink() {
    if (frames_ > 0) log(false);
}

bool CycleLogSink::frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode,
                         uint64_t frame_index) {
    // Before the clock starts, frames are only forwarded, not counted or hashed.
    if (!engine_.clock.started) return next_ == nullptr || next_->frame(pixels, pitch, display_mode, frame_index);
    // The first timeline frame of a cycle closes the one before.
    if (engine_.clock.started && engine_.clock.frames == 1 && frames_ > 0) {
        log(true);
        ++cycle_;
        frames_ = 0;
        hash_ = 0;
    }
    // Rotating the running hash before XOR-ing in the new frame makes the cycle hash depend on
    // frame order, not just on the set of frames.
    hash_ = rotl(hash_ * kPrime, 23) ^ fast_surface_hash(pixels, pitch, display_mode);
    ++frames_;
    return next_ == nullptr || next_->frame(pixels, pitch, display_mode, frame_index);
}

void CycleLogSink::log(bool finished) {
    std::fprintf(file_, "cycle %llu%s: %llu frames, hash %016llx, rss %ld kB\n",
                 static_cast<unsigned long long>(cycle_ + 1), finished ? "" : " (unfinished)",
                 static_cast<unsigned long long>(frames_), static_cast<unsigned long long>(hash_),
                 resident_kb());
    // Flushing puts each line on disk at once, so the log still holds it if the run is stopped
    // abruptly.
    std::fflush(file_);
}

}  // namespace quild::app
