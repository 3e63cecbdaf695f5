#include "sync/link_tracker.h"

#include <cmath>

#include "sync/link_position.h"
#include "sync/quiet.h"

namespace quild::sync {

namespace {

bool following(SyncState state) {
    return state == SyncState::Locked || state == SyncState::Freewheel;
}

}  // namespace

SourceReading LinkTracker::read(const LinkGrid& grid, const LinkSnapshot& snapshot) {
    if (snapshot.peers <= 0) return alone(snapshot.now_us);
    alone_since_us_ = -1;
    SourceReading reading;
    if (snapshot.play_state_known && !snapshot.playing) {
        // The session stopped: the show stands where it is.
        state_ =
            following(state_) || state_ == SyncState::Hold ? SyncState::Hold : SyncState::Stopped;
        forget_lines();
        join_bar_.reset();
        reading.state = state_;
        return reading;
    }
    const LinkPosition position = link_position(grid, snapshot, join_bar_);
    if (position.ms < 0) {
        // The session's start is still ahead (a peer counts in to the next
        // bar): the show stands and waits for it.
        state_ = SyncState::Locking;
        forget_lines();
        reading.state = state_;
        reading.note = position.from_join ? kLinkFromJoinNote : nullptr;
        return reading;
    }
    reading = follow({snapshot.now_us, position.ms, snapshot.tempo / grid.bpm});
    reading.note = position.from_join ? kLinkFromJoinNote : nullptr;
    return reading;
}

SourceReading LinkTracker::alone(int64_t now_us) {
    // No peer is left, and Link has already waited for the last one: the
    // show runs on from now for the freewheel time, then stands.
    if (alone_since_us_ < 0) alone_since_us_ = now_us;
    state_ = after_quiet(state_, now_us - alone_since_us_ + 1, 0, rules_.freewheel_us);
    forget_lines();
    // A show that stands joins the next session afresh.
    if (state_ == SyncState::Hold || state_ == SyncState::Stopped) join_bar_.reset();
    SourceReading reading;
    reading.state = state_;
    reading.speed = speed_;
    return reading;
}

SourceReading LinkTracker::follow(const Line& now) {
    SourceReading reading;
    reading.time_ms = now.ms;
    reading.speed = now.speed;
    speed_ = now.speed;
    if (state_ == SyncState::Locked) {
        if (!line_ || on(*line_, now)) {
            candidate_.reset();
        } else if (candidate_ && on(*candidate_, now)) {
            candidate_.reset();
            reading.jumped = true;
        } else {
            // Off the line once: wait for the next reading before jumping,
            // and meanwhile read the line on.
            candidate_ = now;
            reading.time_ms = line_->ms + double(now.us - line_->us) / 1000.0 * line_->speed;
            reading.state = state_;
            return reading;
        }
        line_ = now;
        reading.state = state_;
        return reading;
    }
    on_line_ = line_ && on(*line_, now) ? on_line_ + 1 : 1;
    line_ = now;
    if (on_line_ >= rules_.lock_readings)
        state_ = SyncState::Locked;
    else if (state_ == SyncState::Stopped)
        // A show that runs on or stands keeps doing so until the session is trusted.
        state_ = SyncState::Locking;
    reading.state = state_;
    return reading;
}

bool LinkTracker::on(const Line& line, const Line& now) const {
    // The speed may have changed in between: take the middle of the two.
    const double speed = (line.speed + now.speed) / 2;
    const double expected = line.ms + double(now.us - line.us) / 1000.0 * speed;
    return std::fabs(now.ms - expected) <= rules_.line_ms;
}

void LinkTracker::forget_lines() {
    line_.reset();
    candidate_.reset();
    on_line_ = 0;
}

}  // namespace quild::sync
