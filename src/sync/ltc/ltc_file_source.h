// LTC from an audio file (WAV, FLAC, anything libsndfile reads), played in
// real time as if it came from a sound card: the file's first sample is heard
// at the first reading, and each reading decodes the samples heard since.
// The first channel carries the timecode. Past the file's end the source is
// quiet (FREEWHEEL, then HOLD).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sync/ltc/ltc_decoder.h"
#include "sync/ltc_tracker.h"
#include "sync/time_source.h"

namespace quild::sync {

class LtcFileSource final : public TimeSource {
  public:
    LtcFileSource() = default;
    ~LtcFileSource() override;
    // False with the reason in `error` when the file cannot be read.
    bool open(const std::string& path, const LtcTrackerRules& rules, std::string& error);

    const char* name() const override { return "ltc"; }
    SourceReading read(int64_t now_us) override;
    double frame_ms() const override { return sync::frame_ms(tracker_.rate()); }
    const LtcTracker& tracker() const { return tracker_; }

  private:
    void* file_ = nullptr;  // SNDFILE*
    int32_t channels_ = 1;
    double sample_rate_ = 48000;
    bool ended_ = false;
    LtcTracker tracker_;
    std::unique_ptr<LtcDecoder> decoder_;  // made at the first reading
    std::vector<float> interleaved_;
    std::vector<float> mono_;
};

}  // namespace quild::sync
