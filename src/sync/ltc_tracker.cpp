#include "sync/ltc_tracker.h"

#include <algorithm>
#include <cmath>

#include "sync/quiet.h"

namespace quild::sync {

namespace {

int32_t nominal_fps(TimecodeRate rate) {
    return rate == TimecodeRate::Fps24 ? 24 : rate == TimecodeRate::Fps25 ? 25 : 30;
}

}  // namespace

// The rate comes from the drop-frame bit, or from the label the frames wrap
// after. Until they wrap, the nearest rate to the frames' length (at speed 1)
// is the guess; frame labels seen rule out smaller rates.
void LtcTracker::detect_rate(const LtcFrame& frame) {
    if (frame.drop_frame) {
        rate_ = TimecodeRate::Fps2997Drop;
        rate_known_ = true;
        return;
    }
    if (rate_ == TimecodeRate::Fps2997Drop) rate_known_ = false;
    if (has_last_ && frame.tc.frames == 0 && follows(last_.tc, frame.tc)) {
        const int32_t wrap = last_.tc.frames + 1;
        if (wrap == 24 || wrap == 25 || wrap == 30) {
            rate_ = wrap == 24   ? TimecodeRate::Fps24
                    : wrap == 25 ? TimecodeRate::Fps25
                                 : TimecodeRate::Fps30;
            rate_known_ = true;
            return;
        }
    }
    if (rate_known_) {
        if (frame.tc.frames >= nominal_fps(rate_))
            rate_known_ = false;
        else
            return;
    }
    const double length_us = has_last_ && follows(last_.tc, frame.tc)
                                 ? double(frame.end_us - last_.end_us)
                                 : double(frame.end_us - frame.start_us);
    const double fps = length_us > 0 ? 1e6 / length_us : 25.0;
    // 25 fps 10 % fast is 30 fps 8 % slow: a guess further than 6 % from
    // every rate waits for the frames to wrap (within a second).
    TimecodeRate best = TimecodeRate::Fps25;
    double best_distance = 1e9;
    for (TimecodeRate r : {TimecodeRate::Fps24, TimecodeRate::Fps25, TimecodeRate::Fps30}) {
        if (frame.tc.frames >= nominal_fps(r)) continue;
        const double distance = std::fabs(fps - nominal_fps(r));
        if (distance < best_distance) {
            best_distance = distance;
            best = r;
        }
    }
    rate_ = best;
    rate_guessed_ = best_distance <= 0.06 * nominal_fps(best);
}

double LtcTracker::frame_end_ms(const LtcFrame& frame) const {
    return timecode_ms(frame.tc, rate_) + frame_ms(rate_);
}

double LtcTracker::expected_ms(int64_t now_us) const {
    return frame_end_ms(last_) + double(now_us - last_.end_us) / 1000.0 * speed_;
}

void LtcTracker::restart_run(const LtcFrame& frame) {
    last_ = frame;
    has_last_ = true;
    run_ = 1;
    mark_count_ = 0;
    marks_[mark_count_++ % marks_.size()] = {frame_end_ms(frame), frame.end_us};
}

// Speed: the time the labels moved over the local time it took, across the
// run's oldest and newest kept frame ends.
void LtcTracker::extend_run(const LtcFrame& frame) {
    last_ = frame;
    ++run_;
    marks_[mark_count_++ % marks_.size()] = {frame_end_ms(frame), frame.end_us};
    const uint32_t kept = std::min<uint32_t>(mark_count_, marks_.size());
    const Mark& oldest = marks_[(mark_count_ - kept) % marks_.size()];
    const Mark& newest = marks_[(mark_count_ - 1) % marks_.size()];
    if (newest.end_us > oldest.end_us) {
        const double local_ms = double(newest.end_us - oldest.end_us) / 1000.0;
        speed_ = std::clamp((newest.tc_end_ms - oldest.tc_end_ms) / local_ms, 0.5, 2.0);
    }
}

void LtcTracker::frame(const LtcFrame& frame) {
    const TimecodeRate before = rate_;
    detect_rate(frame);
    // The marks of a run are all read at one rate: a rate found late starts them anew.
    if (rate_ != before && has_last_) {
        mark_count_ = 0;
        marks_[mark_count_++] = {frame_end_ms(last_), last_.end_us};
    }
    const bool trusted = state_ == SyncState::Locked || state_ == SyncState::Freewheel;
    if (has_last_ && follows(last_.tc, frame.tc)) {
        extend_run(frame);
        has_candidate_ = false;
        if (state_ == SyncState::Freewheel) state_ = SyncState::Locked;
        if (!trusted && run_ >= rules_.lock_frames && (rate_known_ || rate_guessed_))
            state_ = SyncState::Locked;
        if (!trusted && state_ != SyncState::Locked) state_ = SyncState::Locking;
        return;
    }
    if (trusted) {
        // Off the line the show follows: wait for a second frame that agrees
        // before moving the show, so one damaged frame moves nothing.
        if (has_candidate_ && follows(candidate_.tc, frame.tc)) {
            restart_run(candidate_);
            extend_run(frame);
            has_candidate_ = false;
            state_ = SyncState::Locked;
            jump_pending_ = true;
            return;
        }
        candidate_ = frame;
        has_candidate_ = true;
        return;
    }
    restart_run(frame);
    state_ = rules_.lock_frames <= 1 ? SyncState::Locked : SyncState::Locking;
}

SourceReading LtcTracker::read(int64_t now_us) {
    SourceReading reading;
    if (has_last_) {
        const double frame_us = frame_ms(rate_) * 1000.0 / std::max(speed_, 0.5);
        const int64_t quiet_us = now_us - last_.end_us;
        const int64_t missing_us = int64_t(frame_us * (rules_.missing_frames + 0.5));
        const SyncState before = state_;
        state_ = after_quiet(state_, quiet_us, missing_us, rules_.freewheel_us);
        if (state_ == SyncState::Hold && before != SyncState::Hold)
            hold_ms_ = expected_ms(last_.end_us + missing_us + rules_.freewheel_us);
    }
    reading.state = state_;
    reading.speed = speed_;
    if (state_ == SyncState::Hold) {
        reading.time_ms = hold_ms_;
        reading.speed = 0.0;
    } else if (has_last_) {
        reading.time_ms = expected_ms(now_us);
    }
    reading.jumped = jump_pending_;
    jump_pending_ = false;
    return reading;
}

}  // namespace quild::sync
