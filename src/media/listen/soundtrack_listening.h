// The show's own soundtrack, heard ahead of the show: decoded from its first
// sample exactly as playback decodes it (media/soundtrack_decoder.h, 44,100 Hz
// stereo) and analysed on a thread of its own into a table of readings, one
// per block of 256 samples (5.8 ms). What a frame hears then depends only on
// the samples and its show time: block b covers samples [256 b, 256 b + 256),
// and a frame at show time t hears the blocks that end by sample t * 44.1.
//
// Onsets and beats sit in the block where the analyser placed them, not the
// later one in which it could tell: the table is written a few blocks behind
// the analysis, so a flash lands with the kick it answers.
//
// `reading` waits for the thread when the show runs ahead of it (a seek far
// into the show right after the start); it never allocates. The table grows
// by chunks the thread makes, for soundtracks of up to about six hours.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/sound_reading.h"

namespace quild::media {

class SoundtrackListening {
  public:
    SoundtrackListening() = default;
    ~SoundtrackListening();
    SoundtrackListening(const SoundtrackListening&) = delete;
    SoundtrackListening& operator=(const SoundtrackListening&) = delete;

    // Starts hearing the soundtrack at `path`. False with the decoder's reason
    // in `error` when it cannot be read: the show then hears silence.
    bool start(const std::string& path, float onset_threshold, std::string& error);

    // Blocks that end at or before show time `ms`.
    static int64_t blocks_by(int32_t ms);
    static double block_seconds();

    // The reading of block `index`, once the thread has written it; silence
    // past the end of the soundtrack (or of one that could not be read).
    const SoundReading& reading(int64_t index);

    // Waits for the whole soundtrack; the seconds its analysis took and the
    // blocks it holds.
    double finish_seconds();
    int64_t blocks() const { return written_.load(std::memory_order_acquire); }

  private:
    void run(std::string path, float onset_threshold);
    SoundReading& slot(int64_t index);
    void publish(int64_t count, bool done);

    static constexpr int64_t kChunk = 4096;      // blocks a chunk holds (24 s)
    static constexpr int64_t kMaxChunks = 1024;  // chunks the table can hold

    std::vector<std::unique_ptr<SoundReading[]>> chunks_;  // kMaxChunks, made as needed
    std::atomic<int64_t> written_{0};                      // blocks the reader may read
    std::atomic<bool> done_{false};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable more_;
    std::thread thread_;
    double seconds_ = 0;
    SoundReading silence_;
};

}  // namespace quild::media
