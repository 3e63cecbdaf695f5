#include "sync/mtc_tracker.h"

#include <cmath>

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
    core_.locate(timecode_ms(message.tc, rate_));
    last_piece_ = -1;
    run_ = 0;
    base_known_ = false;
}

void MtcTracker::quarter_frame(const MtcMessage& message) {
    const int32_t piece = message.piece & 7;
    int32_t step = 0;
    if (last_piece_ >= 0) {
        if (piece == (last_piece_ + 1) % 8) step = 1;
        if (piece == (last_piece_ + 7) % 8) step = -1;
    }
    // A piece a whole frame after the one before (four quarter frames at
    // speed 1, two at half speed) is not the next one however it is
    // numbered: whole blocks were lost between them.
    const int64_t frame_us = int64_t(frame_ms(rate_) * 1000.0);
    const bool quiet = message.at_us - heard_us_ > frame_us;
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
        if (core_.state() != SyncState::Locking) core_.forget();
        core_.set_state(SyncState::Locking);
        return;
    }
    if (piece == 7 && run_ >= 8) {
        complete_block(message.at_us);
        return;
    }
    if (base_known_) {
        add_mark(base_ms_ + piece * quarter_ms(), message.at_us);
        if (core_.state() == SyncState::Freewheel) core_.set_state(SyncState::Locked);
    } else if (core_.state() == SyncState::Stopped || core_.state() == SyncState::Hold) {
        core_.set_state(SyncState::Locking);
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
    // A label its own rate does not have tells no time: the pieces after it
    // wait for the next whole block.
    if (!valid_label(tc, rate)) {
        base_known_ = false;
        return;
    }
    const double ms = timecode_ms(tc, rate) + 7 * frame_ms(rate) / 4.0;
    const bool trusted = core_.trusted();
    // The block goes on from the run only when its time is where the run
    // stands, read at the block's own rate: a change of rate that moves the
    // time is a jump like any other.
    const bool jumped =
        trusted && core_.marked() && std::fabs(ms - core_.expected_ms(at_us)) > frame_ms(rate);
    if (jumped || rate != rate_) core_.forget();  // the marks of a run are all read at one rate
    rate_ = rate;
    // A lock takes under two frames, less than the chaser's seek threshold:
    // a show that stood while it locked (after a Full Frame, or since the
    // start) is moved there exactly, not trimmed over seconds.
    if (jumped || !trusted) {
        core_.forget();
        core_.report_jump();
    }
    add_mark(ms, at_us);
    base_ms_ = ms + quarter_ms();
    base_known_ = true;
    core_.set_state(SyncState::Locked);
}

// The first mark of a run reads at speed 1; from the second on the core
// measures it.
void MtcTracker::add_mark(double ms, int64_t at_us) {
    core_.add({ms, at_us});
    if (core_.kept() < 2) core_.reset_speed();
}

SourceReading MtcTracker::read(int64_t now_us) {
    return core_.read(now_us, frame_ms(rate_), heard_us_, rules_);
}

}  // namespace quild::sync
