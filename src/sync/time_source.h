// A time source: where the frame clock takes its time from.
//
// The machine's own clock (free-running on a display, virtual when headless)
// is the source of a plain run. An external source (LTC, later MIDI timecode
// and Link) reports the show time another machine is at; the follower
// (shell/sync_follow.h) moves the show after it by the chaser's rules.
#pragma once

#include <cstdint>

#include "sync/sync_state.h"

namespace quild::sync {

struct SourceReading {
    SyncState state = SyncState::Stopped;
    double time_ms = 0;   // the source's time at the reading; meaningless while Stopped
    double speed = 1.0;   // source milliseconds per local millisecond
    bool jumped = false;  // the source moved discontinuously since the last reading
    // How the source counts, when that is out of the ordinary, or what it
    // heard last (the overlay and the sync log show it), or null.
    const char* note = nullptr;
};

class TimeSource {
  public:
    virtual ~TimeSource() = default;
    // A short name for the overlay: "clock", "virtual", "ltc", "link".
    virtual const char* name() const = 0;
    // Reads the source at local time `now_us` (CLOCK_MONOTONIC microseconds).
    virtual SourceReading read(int64_t now_us) = 0;
    // True when the source follows another machine rather than this one.
    virtual bool external() const { return true; }
    // The source's own frame in milliseconds: the unit the following rules count in.
    virtual double frame_ms() const { return 10.0; }
    // The show's length in milliseconds (0: no known end), once it is known:
    // a source that maps show time onto a cycle (Link's phase) needs it.
    virtual void set_show_length(int32_t length_ms) { (void)length_ms; }
    // Other machines in the source's session, or -1 for a source without one.
    virtual int32_t peers() const { return -1; }
};

// CLOCK_MONOTONIC in microseconds.
int64_t monotonic_us();

}  // namespace quild::sync
