// LTC audio of a show time (libltc), placed sample-exactly: on the line of
// show time in samples (show ms x sample rate / 1000), timecode frame n fills
// the samples from floor(n x sample rate / fps) up to where frame n + 1
// begins, so the frame labelled with a time starts on the sample of that
// time at every rate, 29.97 included.
//
// The caller says where on that line each block of samples stands. Blocks
// that follow on continue the signal. A block that starts elsewhere (the show
// jumped) cuts the frame that was running; one transition closes the last
// bit sent, so a receiver hears that bit end where the jump is, and the level
// holds from there to the next frame's start on the new time (none when the
// jump lands on a frame's start). That frame starts afresh, with a
// transition: the signal's polarity is turned where needed, which LTC allows.
// No frame is ever made of two. Before show time 0 it is silent.
//
// A block off by a sample or two from where the last one ended is no jump:
// that sample is dropped or played twice, as a sender whose sound card runs
// against another clock keeps in step (never back into a frame already sent).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sync/timecode.h"

struct LTCEncoder;

namespace quild::sync {

inline constexpr int32_t kLtcSampleRate = 48000;

class LtcEncoder {
  public:
    // `volume_db`: the signal's peak in dB full scale.
    explicit LtcEncoder(TimecodeRate rate, int32_t sample_rate = kLtcSampleRate,
                        double volume_db = -3.0);
    ~LtcEncoder();
    LtcEncoder(const LtcEncoder&) = delete;
    LtcEncoder& operator=(const LtcEncoder&) = delete;

    bool ok() const { return encoder_ != nullptr; }
    TimecodeRate rate() const { return rate_; }
    int32_t sample_rate() const { return sample_rate_; }
    // The first sample of timecode frame `n` on the show-time line.
    int64_t frame_start(int64_t n) const;
    // The frame that sample `position` of the line lies in.
    int64_t frame_at(int64_t position) const;

    // Writes `count` samples (-1..1) standing at `position` and on. No allocation.
    void write(int64_t position, float* out, size_t count);
    // Writes `count` samples of silence: the time stands. The next write starts afresh.
    void silence(float* out, size_t count);

  private:
    // Makes frame `n`; `fresh`: it does not follow the frame before on.
    void encode(int64_t n, bool fresh);

    LTCEncoder* encoder_ = nullptr;
    TimecodeRate rate_;
    int32_t sample_rate_;
    int64_t fps_num_ = 25;  // frames per second as a fraction
    int64_t fps_den_ = 1;
    float amplitude_ = 0.0f;    // the signal's peak
    std::vector<float> frame_;  // libltc's samples of frame `encoded_`, made to length
    int64_t encoded_ = -1;
    float made_last_ = 0.0f;  // libltc's last sample (of the frame before `encoded_`'s)
    float sign_ = 1.0f;       // the polarity the signal goes out with
    float last_out_ = 0.0f;   // the last sample written
    int64_t next_ = -1;       // where a block that follows on stands
    int64_t gap_until_ = 0;   // after a jump the level holds up to here
    float held_ = 0.0f;       // the level held
};

}  // namespace quild::sync
