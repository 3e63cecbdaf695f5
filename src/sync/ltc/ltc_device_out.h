// LTC of a running show to an audio output device: the engine thread tells
// the show time of every presented frame; the device's thread makes the
// signal for the time its block will be heard (one block ahead), running on
// at speed 1 from the latest frame.
//
// The device's clock and the machine's drift apart: a block that finds the
// signal off the show by more than half a millisecond drops or repeats one
// sample, and one off by more than half a frame (or a jump of the show)
// jumps. A show that stood still for 100 ms or more is silence until it runs
// again, as timecode stops with the transport.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/playback.h"
#include "sync/ltc/ltc_encoder.h"
#include "sync/time_source.h"
#include "sync/timecode_out.h"

namespace quild::sync {

class LtcDeviceOut final : public TimecodeOut {
  public:
    explicit LtcDeviceOut(TimecodeRate rate);
    ~LtcDeviceOut() override;

    // The fill that `playback` is opened with, and this out as its user.
    static void fill(void* self, float* out, size_t count);
    // Takes the opened device and starts it.
    void attach(std::unique_ptr<platform::AudioPlayback> playback);

    void frame(const TimecodeFrame& frame) override;

    // The clock the device's thread reads (CLOCK_MONOTONIC; tests set their own).
    int64_t (*now_us)() = &monotonic_us;
    // The device's rate and block as `fill` assumes them until attach().
    void assume(double sample_rate, size_t block_samples) {
        sample_rate_ = sample_rate;
        block_samples_ = block_samples;
    }

  private:
    struct Shown {
        int32_t show_ms = 0;
        int64_t at_us = 0;
        int64_t moved_us = 0;  // when the show time last changed
        uint32_t jumps = 0;
    };
    void make(float* out, size_t count);
    bool latest(Shown& shown) const;

    LtcEncoder encoder_;
    std::unique_ptr<platform::AudioPlayback> playback_;
    double sample_rate_ = kLtcSampleRate;
    size_t block_samples_ = 480;
    // Engine thread to device thread: the latest frame, under a turn that is
    // odd while it changes.
    std::atomic<uint32_t> turn_{0};
    std::atomic<int32_t> show_ms_{0};
    std::atomic<int64_t> at_us_{0};
    std::atomic<int64_t> moved_us_{0};
    std::atomic<uint32_t> jumps_{0};
    std::atomic<bool> told_{false};
    // Device thread only.
    bool running_ = false;
    int64_t next_ = 0;  // where the signal goes on
    uint32_t jumps_seen_ = 0;
};

}  // namespace quild::sync
