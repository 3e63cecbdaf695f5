// A live input heard as the show plays: an audio capture device (the DJ
// mixer's booth out) read in blocks of 256 samples at 48 kHz, each block
// analysed as soon as the device delivers it.
//
// The frame that reads the blocks turns them into events at once, so a sound
// reaches the picture within the block that holds it (5.3 ms) and the next
// frame, onsets included; beats come later by what the beat tracker needs
// to hear after them. What a live input made is recorded as events (a replay needs
// no input), so it is read only in presented frames, never in a replay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/sound_reading.h"
#include "media/listen/sound_analyser.h"
#include "platform/capture.h"

namespace quild::media {

class LiveListening {
  public:
    LiveListening(std::unique_ptr<platform::AudioCapture> capture, float onset_threshold);

    bool ready() const { return analyser_.ready(); }
    double block_seconds() const { return double(kListenBlock) / capture_->sample_rate(); }

    // Readings of the whole blocks delivered since the last call, oldest
    // first, at most `max` (the device starts on the first call). Allocates
    // nothing.
    size_t hear(SoundReading* out, size_t max);

    // When the device delivered the last sample of the newest block `hear`
    // returned (CLOCK_MONOTONIC microseconds, the capture's clock), and that
    // block's end in samples from the device's start: for latency figures.
    int64_t newest_block_end() const { return analysed_; }
    int64_t newest_block_heard_us() const { return heard_us_; }

  private:
    std::unique_ptr<platform::AudioCapture> capture_;
    SoundAnalyser analyser_;
    std::vector<float> block_;
    size_t filled_ = 0;
    bool started_ = false;
    int64_t analysed_ = 0;
    int64_t heard_us_ = 0;
};

}  // namespace quild::media
