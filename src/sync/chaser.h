// The following rules: how the show moves after an external time source.
//
// Each frame the follower compares the source's time with the show's and asks
// the chaser what to do. Small errors are absorbed by running the show's
// clock a little fast or slow, so nothing visibly jumps; large ones, and
// jumps of the source itself, move the show exactly to the source's time
// through the seek snapshots. While the source is quiet the show runs on
// (freewheel) and then stands (hold); before the source is trusted it waits.
#pragma once

#include "sync/sync_state.h"
#include "sync/time_source.h"

namespace quild::sync {

struct ChaseRules {
    double frame_ms = 40.0;     // one frame of the source (a timecode frame)
    double max_trim = 0.005;    // how much faster or slower the show may run
    double seek_frames = 2.0;   // an error over this many frames moves the show
    double absorb_ms = 1000.0;  // a small error is worked off over about this long
    double offset_ms = 0.0;     // --sync-offset: added to the source's time
};

enum class ChaseMove : uint8_t {
    Wait,  // the show stands where it is (stopped, locking, hold)
    Run,   // the show runs at `rate`
    Seek,  // the show moves to `target_ms`, then runs at `rate`
};

struct ChaseStep {
    ChaseMove move = ChaseMove::Wait;
    double rate = 1.0;       // show milliseconds per local millisecond
    double target_ms = 0.0;  // with Seek: the show time to move to
    double error_ms = 0.0;   // source (offset applied) minus show
};

// What the show does this frame, with the show at `show_ms` and the source
// read as `reading`.
ChaseStep chase(const ChaseRules& rules, const SourceReading& reading, double show_ms);

}  // namespace quild::sync
