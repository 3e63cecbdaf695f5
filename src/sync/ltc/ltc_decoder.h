// LTC audio into timecode frames (libltc), with each frame's local time taken
// from its sample position: sample n of the stream was heard at
// start_us + n / sample_rate seconds (or from the latest anchor).
//
// Samples are clipped to -1..1 and NaN is read as 0 before libltc sees them:
// it turns each sample into a byte without a bound, so a hot recording's
// samples past full scale would wrap round into spikes of the other sign.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sync/ltc_tracker.h"

struct LTCDecoder;

namespace quild::sync {

class LtcDecoder {
  public:
    LtcDecoder(double sample_rate, int64_t start_us);
    ~LtcDecoder();
    LtcDecoder(const LtcDecoder&) = delete;
    LtcDecoder& operator=(const LtcDecoder&) = delete;

    bool ok() const { return decoder_ != nullptr; }
    // Decodes `count` mono samples (-1..1; any other value is clipped, NaN
    // is 0) that follow the ones written before and hands every frame that
    // ends in them to `tracker`. Returns the frames.
    int32_t write(const float* samples, size_t count, LtcTracker& tracker);
    // The same, handing the frames to `sink(user, frame)`.
    int32_t write(const float* samples, size_t count, void* user,
                  void (*sink)(void* user, const LtcFrame& frame));
    // Local time of sample `index`.
    int64_t sample_us(int64_t index) const;
    // From now on sample `index` counts as heard at `at_us` (a sound card's
    // clock drifts against the machine's: a live input re-anchors as it goes).
    void anchor(int64_t index, int64_t at_us) {
        anchor_index_ = index;
        anchor_us_ = at_us;
    }
    int64_t samples_written() const { return written_; }

  private:
    int32_t hand_on(void* user, void (*sink)(void* user, const LtcFrame& frame));

    LTCDecoder* decoder_ = nullptr;
    double sample_rate_;
    int64_t anchor_index_ = 0;
    int64_t anchor_us_;
    int64_t written_ = 0;
    int64_t last_frame_end_ = 0;         // the sample after the latest frame heard
    std::array<float, 1024> clipped_{};  // the samples as libltc gets them
};

}  // namespace quild::sync
