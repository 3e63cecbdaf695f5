// Sound from an input device (a sound card's line in), for sources that read
// a signal rather than play one: LTC timecode.
//
// The device's driver thread appends samples; the engine thread takes them in
// order with read(). latest() says how many samples the device has delivered
// so far and the local time (CLOCK_MONOTONIC microseconds) it delivered the
// last of them, so a reader can tell when each sample was heard without
// drifting with the sound card's own clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quild::platform {

class AudioCapture {
  public:
    virtual ~AudioCapture() = default;
    virtual double sample_rate() const = 0;
    // The device starts delivering (it is opened silent, so that what it
    // hears before the show follows it is not queued up).
    virtual void start() = 0;
    // Copies up to `max` mono samples (-1..1) not read before into `out`;
    // returns how many. Samples the reader left too long are lost.
    virtual size_t read(float* out, size_t max) = 0;
    // Samples delivered so far and when the last of them was delivered.
    virtual void latest(int64_t& samples, int64_t& at_us) const = 0;
};

}  // namespace quild::platform
