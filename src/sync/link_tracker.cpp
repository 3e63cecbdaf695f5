#include "sync/link_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sync/quiet.h"

namespace quild::sync {

namespace {

constexpr int64_t kStampWobbleUs = 1000;

}  // namespace

SourceReading LinkTracker::read(const LinkGrid& grid, const LinkSnapshot& snapshot) {
    SourceReading reading;
    const bool plays = snapshot.peers > 0 && snapshot.playing;
    if (snapshot.peers > 0) {
        // The stamp is converted from Link's clock at each reading, so it
        // wobbles by microseconds; an announcement moves it by far more.
        if (std::abs(snapshot.play_stamp_us - stamp_us_) > kStampWobbleUs) {
            stamps_ = std::min(stamps_ + 1, 2);
            stamp_us_ = snapshot.play_stamp_us;
            heard_us_ = snapshot.now_us;
        } else if (stamps_ < 2) {
            // A leader without a heartbeat is heard while it is a peer.
            heard_us_ = snapshot.now_us;
        }
    }
    if (snapshot.peers > 0 && !snapshot.playing) {
        // The leader stopped: the show stands where it is.
        const bool was_following = state_ == SyncState::Locked || state_ == SyncState::Freewheel;
        state_ = was_following || state_ == SyncState::Hold ? SyncState::Hold : SyncState::Stopped;
        on_line_ = 0;
        have_last_ = false;
        reading.state = state_;
        return reading;
    }
    if (snapshot.peers > 0)
        alone_since_us_ = -1;
    else if (alone_since_us_ < 0)
        alone_since_us_ = snapshot.now_us;
    int64_t quiet_us = snapshot.now_us - heard_us_;
    // No peer at all: nobody is there to wait for, so the leader counts as
    // missing from the moment the last peer went.
    if (!plays)
        quiet_us = std::max(quiet_us, rules_.missing_us + 1 + (snapshot.now_us - alone_since_us_));
    if (quiet_us > rules_.missing_us) {
        state_ = after_quiet(state_, quiet_us, rules_.missing_us, rules_.freewheel_us);
        on_line_ = 0;
        have_last_ = false;
        reading.state = state_;
        reading.speed = speed_;
        return reading;
    }

    const double time_ms = ms_of_beats(grid, snapshot.phase);
    const double speed = snapshot.tempo / grid.bpm;
    bool on_line = false;
    if (have_last_) {
        const double expected = last_ms_ + double(snapshot.now_us - last_us_) / 1000.0 * speed;
        on_line = std::fabs(time_ms - expected) <= rules_.line_ms;
    }
    have_last_ = true;
    last_us_ = snapshot.now_us;
    last_ms_ = time_ms;
    speed_ = speed;
    on_line_ = on_line ? on_line_ + 1 : 1;
    reading.time_ms = time_ms;
    reading.speed = speed;
    if (state_ == SyncState::Locked) {
        reading.jumped = !on_line;
    } else if (on_line_ >= rules_.lock_readings) {
        state_ = SyncState::Locked;
    } else if (state_ == SyncState::Stopped) {
        // A show that runs on or stands keeps doing so until the session is trusted.
        state_ = SyncState::Locking;
    }
    reading.state = state_;
    return reading;
}

}  // namespace quild::sync
