// Following a Link session: from the session's beats, tempo, play state and
// peers to a reading of the show time it stands for (link_position.h), and
// how far that reading is trusted.
//
// A session is trusted (LOCKED) once a few readings in a row advance as its
// tempo says. While LOCKED, a reading off that line is a jump (a peer moved
// the play start or the beat, or sessions merged) once the next reading
// confirms it; a single stray reading is passed over. Everything else comes
// from Link itself: a session that stops playing makes the show stand where
// it is (HOLD) at once; when no peer is left (Link drops a peer that quit at
// once, one that died when it has not been heard for its time to live) the
// show runs on (FREEWHEEL) for the freewheel time, then stands (HOLD), as
// with timecode.
#pragma once

#include <cstdint>
#include <optional>

#include "sync/link_grid.h"
#include "sync/link_snapshot.h"
#include "sync/time_source.h"

namespace quild::sync {

// The note of a reading counted from the bar after joining.
inline constexpr const char* kLinkFromJoinNote = "no start/stop sync: from a bar";

struct LinkTrackerRules {
    int32_t lock_readings = 5;  // readings in a row on the line before LOCKED
    double line_ms = 2.0;       // how far a reading may be off the line
    int64_t freewheel_us = 1000000;
};

class LinkTracker {
  public:
    explicit LinkTracker(LinkTrackerRules rules = {}) : rules_(rules) {}
    SourceReading read(const LinkGrid& grid, const LinkSnapshot& snapshot);

  private:
    // Show time `ms` at local time `us`, advancing at `speed`.
    struct Line {
        int64_t us = 0;
        double ms = 0.0;
        double speed = 1.0;
    };
    SourceReading alone(int64_t now_us);
    SourceReading follow(const Line& reading_line);
    bool on(const Line& line, const Line& reading_line) const;
    void forget_lines();

    LinkTrackerRules rules_;
    SyncState state_ = SyncState::Stopped;
    int32_t on_line_ = 0;             // readings in a row on the line
    std::optional<Line> line_;        // the line the last readings were on
    std::optional<Line> candidate_;   // while LOCKED: an off-line reading, a jump if confirmed
    std::optional<double> join_bar_;  // see link_position()
    double speed_ = 1.0;              // the last speed, for freewheeling
    int64_t alone_since_us_ = -1;     // since when there is no peer; -1: there is one
};

}  // namespace quild::sync
