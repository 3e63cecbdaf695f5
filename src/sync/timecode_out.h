// Timecode out: a sink that is told the show's time once per presented
// timeline frame and sends it on as timecode (MIDI timecode to a port, LTC
// audio to a device or a file), so that lights and other machines can follow.
//
// The run calls frame() after each timeline frame is presented and finish()
// once at the end. A sink never changes the show: a run without one presents
// exactly the same frames.
#pragma once

#include <cstdint>
#include <string>

#include "sync/timecode.h"

namespace quild::sync {

struct TimecodeFrame {
    int32_t show_ms = 0;    // the show time of the frame just presented
    uint32_t clock_ms = 0;  // the frame clock's reading the show time was taken at
    int64_t at_us = 0;      // CLOCK_MONOTONIC microseconds when it was presented
    // The show moved here discontinuously (its start, a seek, a loop): the
    // timecode jumps with it.
    bool jumped = false;
};

class TimecodeOut {
  public:
    virtual ~TimecodeOut() = default;
    // Engine thread; no allocation.
    virtual void frame(const TimecodeFrame& frame) = 0;
    // The run is over; `completed` is false when it failed or was stopped.
    // False with the reason in `error` when what was sent cannot be kept.
    virtual bool finish(bool /*completed*/, std::string& /*error*/) { return true; }
};

}  // namespace quild::sync
