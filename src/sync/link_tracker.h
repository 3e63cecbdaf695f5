// Following a Link session: from the session's phase, tempo, play state and
// peers to a reading of the show time it stands for.
//
// The phase within the quantum is the show position (see link_grid.h); the
// session's tempo against --link-bpm is the speed. A session is trusted
// (LOCKED) once a few readings in a row advance as its tempo says. While
// LOCKED, a reading off that line is a jump: the leader moved its show, or
// sessions merged. The leader is heard while it is a peer that plays and its
// play-state heartbeat keeps coming; when that stops the show runs on
// (FREEWHEEL) and then stands (HOLD), as with timecode. A leader that stops
// playing stops the show where it is.
#pragma once

#include <cstdint>

#include "sync/link_grid.h"
#include "sync/link_snapshot.h"
#include "sync/time_source.h"

namespace quild::sync {

struct LinkTrackerRules {
    int32_t lock_readings = 5;     // readings in a row on the line before LOCKED
    double line_ms = 2.0;          // how far a reading may be off the line
    int64_t missing_us = 2000000;  // no heartbeat for this long: the leader is gone
    int64_t freewheel_us = 1000000;
};

class LinkTracker {
  public:
    explicit LinkTracker(LinkTrackerRules rules = {}) : rules_(rules) {}
    SourceReading read(const LinkGrid& grid, const LinkSnapshot& snapshot);

  private:
    LinkTrackerRules rules_;
    SyncState state_ = SyncState::Stopped;
    int32_t on_line_ = 0;  // readings in a row on the line
    bool have_last_ = false;
    int64_t last_us_ = 0;
    double last_ms_ = 0.0;
    double speed_ = 1.0;
    int64_t heard_us_ = 0;         // the last time the leader was heard
    int64_t stamp_us_ = 0;         // the play stamp last seen
    int32_t stamps_ = 0;           // play stamps seen; two mean the leader has a heartbeat
    int64_t alone_since_us_ = -1;  // since when there is no peer; -1: there is one
};

}  // namespace quild::sync
