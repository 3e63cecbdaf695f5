#include "sync/mtc_tracker.h"

#include <algorithm>
#include <cmath>

#include "sync/quiet.h"

namespace quild::sync {

void MtcTracker::message(const MtcMessage& message) {
    if (message.kind == MtcKind::FullFrame)
        full_frame(message);
    else
        quarter_frame(message);
}

// A locate: the show goes to the time and stands there; the quarter frames
// that follow start a new run.
void MtcTracker::full_frame(const MtcMessage& message) {
    rate_ = message.rate;
    hold_ms_ = timecode_ms(message.tc, rate_);
    state_ = SyncState::Hold;
    jump_pending_ = true;
    last_piece_ = -1;
    run_ = 0;
    base_known_ = false;
    mark_count_ = 0;
}

void MtcTracker::quarter_frame(const MtcMessage& message) {
    const int32_t piece = message.piece & 7;
    int32_t step = 0;
    if (last_piece_ >= 0) {
        if (piece == (last_piece_ + 1) % 8) step = 1;
        if (piece == (last_piece_ + 7) % 8) step = -1;
    }
    const int64_t frame_us = int64_t(frame_ms(rate_) * 1000.0);
    const bool quiet = message.at_us - heard_us_ > frame_us * (rules_.missing_frames + 1);
    if (step != 0 && step == direction_ && !quiet) {
        ++run_;
    } else {
        // Out of sequence (a lost piece, a turn, a pause): the pieces that
        // follow wait for a whole block to tell their time again.
        run_ = 1;
        direction_ = step != 0 && !quiet ? step : 1;
        if (step != 0 && !quiet) run_ = 2;
        base_known_ = false;
    }
    nibbles_[size_t(piece)] = message.value;
    last_piece_ = piece;
    heard_us_ = message.at_us;

    if (direction_ < 0) {
        if (state_ != SyncState::Locking) mark_count_ = 0;
        state_ = SyncState::Locking;
        return;
    }
    if (piece == 7 && run_ >= 8) {
        complete_block(message.at_us);
        return;
    }
    if (base_known_) {
        add_mark(base_ms_ + piece * quarter_ms(), message.at_us);
        if (state_ == SyncState::Freewheel) state_ = SyncState::Locked;
    } else if (state_ == SyncState::Stopped || state_ == SyncState::Hold) {
        state_ = SyncState::Locking;
    }
}

// Piece 7 of a whole block in sequence: the label, and the rate.
void MtcTracker::complete_block(int64_t at_us) {
    Timecode tc;
    tc.frames = uint8_t(nibbles_[0] | (nibbles_[1] & 1) << 4);
    tc.seconds = uint8_t(nibbles_[2] | (nibbles_[3] & 3) << 4);
    tc.minutes = uint8_t(nibbles_[4] | (nibbles_[5] & 3) << 4);
    tc.hours = uint8_t(nibbles_[6] | (nibbles_[7] & 1) << 4);
    const TimecodeRate rate = mtc_rate(uint8_t(nibbles_[7] >> 1 & 3));
    if (rate != rate_) mark_count_ = 0;  // the marks of a run are all read at one rate
    rate_ = rate;
    const double ms = timecode_ms(tc, rate_) + 7 * quarter_ms();
    const bool trusted = state_ == SyncState::Locked || state_ == SyncState::Freewheel;
    if (trusted && mark_count_ > 0 && std::fabs(ms - expected_ms(at_us)) > frame_ms(rate_)) {
        jump_pending_ = true;
        mark_count_ = 0;
    }
    // A lock takes under two frames, less than the chaser's seek threshold:
    // a show that stood while it locked (after a Full Frame, or since the
    // start) is moved there exactly, not trimmed over seconds.
    if (!trusted) {
        mark_count_ = 0;
        jump_pending_ = true;
    }
    add_mark(ms, at_us);
    base_ms_ = ms + quarter_ms();
    base_known_ = true;
    state_ = SyncState::Locked;
}

// Speed: the time the marks moved over the local time it took, across the
// oldest and newest kept mark.
void MtcTracker::add_mark(double ms, int64_t at_us) {
    marks_[mark_count_++ % marks_.size()] = {ms, at_us};
    const uint32_t kept = std::min<uint32_t>(mark_count_, marks_.size());
    const Mark& oldest = marks_[(mark_count_ - kept) % marks_.size()];
    const Mark& newest = marks_[(mark_count_ - 1) % marks_.size()];
    if (kept < 2) speed_ = 1.0;
    if (kept >= 2 && newest.at_us > oldest.at_us) {
        const double local_ms = double(newest.at_us - oldest.at_us) / 1000.0;
        speed_ = std::clamp((newest.ms - oldest.ms) / local_ms, 0.5, 2.0);
    }
}

double MtcTracker::expected_ms(int64_t now_us) const {
    const Mark& last = marks_[(mark_count_ - 1) % marks_.size()];
    return last.ms + double(now_us - last.at_us) / 1000.0 * speed_;
}

SourceReading MtcTracker::read(int64_t now_us) {
    const bool marked = mark_count_ > 0;
    const int64_t last_us = marked ? marks_[(mark_count_ - 1) % marks_.size()].at_us : heard_us_;
    const double frame_us = frame_ms(rate_) * 1000.0 / std::max(speed_, 0.5);
    const int64_t missing_us = int64_t(frame_us * (rules_.missing_frames + 0.5));
    const int64_t since_us = state_ == SyncState::Locking ? now_us - heard_us_ : now_us - last_us;
    const SyncState before = state_;
    if (state_ != SyncState::Hold && (marked || state_ == SyncState::Locking))
        state_ = after_quiet(state_, since_us, missing_us, rules_.freewheel_us);
    if (state_ == SyncState::Hold && before != SyncState::Hold)
        hold_ms_ = expected_ms(last_us + missing_us + rules_.freewheel_us);

    SourceReading reading;
    reading.state = state_;
    reading.speed = speed_;
    if (state_ == SyncState::Hold) {
        reading.time_ms = hold_ms_;
        reading.speed = 0.0;
    } else if (marked) {
        reading.time_ms = expected_ms(now_us);
    }
    reading.jumped = jump_pending_;
    jump_pending_ = false;
    return reading;
}

}  // namespace quild::sync
