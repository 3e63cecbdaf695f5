// LTC of a show on a virtual clock (a render, a headless run) into a WAV file,
// 48 kHz mono 16-bit, sample-exact: the file's first sample is the first
// timeline frame's show time, and sample i is i / 48,000 s of the frame clock
// later. Between two frames the timecode runs on with the clock; where the
// show jumped (a seek, a loop) it jumps at that frame's sample.
//
// The file is written under FILE.part and renamed to FILE when the run
// completed, so a failed run leaves nothing under the name asked for.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sync/ltc/ltc_encoder.h"
#include "sync/timecode_out.h"

typedef struct sf_private_tag SNDFILE;

namespace quild::sync {

class LtcWavOut final : public TimecodeOut {
  public:
    LtcWavOut(std::string path, TimecodeRate rate) : path_(std::move(path)), encoder_(rate) {}
    ~LtcWavOut() override;

    // False with the reason in `error` when the file cannot be made.
    bool open(std::string& error);
    void frame(const TimecodeFrame& frame) override;
    bool finish(bool completed, std::string& error) override;

    const std::string& path() const { return path_; }
    int64_t samples_written() const { return written_; }

  private:
    // Writes the line on up to file sample `until`.
    void fill(int64_t until);
    int64_t sample_of(uint32_t clock_ms) const;

    std::string path_;
    LtcEncoder encoder_;
    SNDFILE* file_ = nullptr;
    bool started_ = false;
    bool failed_ = false;
    uint32_t first_clock_ms_ = 0;
    uint32_t last_clock_ms_ = 0;
    uint32_t last_gap_ms_ = 0;  // between the last two frames: the last one's length
    int64_t written_ = 0;       // file samples written
    // The show-time line: file sample `anchor_sample_` stands at `anchor_position_`.
    int64_t anchor_sample_ = 0;
    int64_t anchor_position_ = 0;
    std::array<float, 4096> block_{};
};

}  // namespace quild::sync
