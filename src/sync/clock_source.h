// The machine's own clock as a time source: the platform's millisecond clock,
// free-running on a real machine, virtual on the headless platform (where it
// moves only with the timer messages it hands out). It reads what the frame
// tick has always read, so a plain run presents the same frames as ever.
#pragma once

#include "platform/clock.h"
#include "sync/time_source.h"

namespace quild::sync {

class ClockSource final : public TimeSource {
  public:
    explicit ClockSource(platform::Clock& clock) : clock_(clock) {}
    const char* name() const override { return clock_.virtual_fps() > 0 ? "virtual" : "clock"; }
    // The platform clock's milliseconds (wrapping at 2^32); `now_us` is not used.
    SourceReading read(int64_t now_us) override;
    bool external() const override { return false; }
    // The frame clock: the platform's milliseconds, or the reading latched
    // for this one frame.
    uint32_t now_ms() {
        if (!latched_) return clock_.time_ms();
        latched_ = false;
        return latched_ms_;
    }
    // The next frame reads `ms`: a follower that placed the show against
    // the clock reading `ms` gets exactly that show time, not one a
    // millisecond later.
    void latch(uint32_t ms) {
        latched_ = true;
        latched_ms_ = ms;
    }

  private:
    platform::Clock& clock_;
    bool latched_ = false;
    uint32_t latched_ms_ = 0;
};

}  // namespace quild::sync
