/*
 * Keeps the current run's marks in a ring of 32, measures speed across the oldest and newest kept
 * mark, and turns them into readings. count_ counts the run's marks and indexes the ring modulo
 * its size. restart, locate and forget reset it without clearing the ring. read applies the quiet
 * rules and fixes the time once HOLD begins.
 */
#include "sync/timecode_core.h"

#include <algorithm>

#include "sync/quiet.h"

namespace quild::sync {

void TimecodeCore::restart(const Mark& mark) {
    count_ = 0;
    // Older entries stay in the ring, but kept() is now 1, so they are never read.
    marks_[count_++ % marks_.size()] = mark;
}

uint32_t TimecodeCore::kept() const {
    return std::min<uint32_t>(count_, uint32_t(marks_.size()));
}

// Speed: the time the marks moved over the local time it took, across the
// oldest and newest kept mark.
void TimecodeCore::add(const Mark& mark) {
    marks_[count_++ % marks_.size()] = mark;
    // With count_ 40, kept() is 32, so the oldest is slot 8, the mark written 32 marks before the
    // newest.
    const Mark& oldest = marks_[(count_ - kept()) % marks_.size()];
    const Mark& latest = newest();
    // A single mark, or two marks at one local time, would divide by zero, so the previous speed
    // stands.
    if (latest.at_us > oldest.at_us) {
        const double local_ms = double(latest.at_us - oldest.at_us) / 1000.0;
        speed_ = std::clamp((latest.ms - oldest.ms) / local_ms, 0.5, 2.0);
    }
}

double TimecodeCore::expected_ms(int64_t now_us) const {
    const Mark& last = newest();
    return last.ms + double(now_us - last.at_us) / 1000.0 * speed_;
}

void TimecodeCore::locate(double ms) {
    hold_ms_ = ms;
    state_ = SyncState::Hold;
    jump_pending_ = true;
    count_ = 0;
}

SourceReading TimecodeCore::read(int64_t now_us, double frame_ms, int64_t heard_us,
                                 const QuietRules& rules) {
    const bool marked = count_ > 0;
    const int64_t last_us = marked ? newest().at_us : heard_us;
    const double frame_us = frame_ms * 1000.0 / std::max(speed_, 0.5);
    // Counting from speed 1: at 25 fps with 2 missing frames this is 40000 * 2.5 = 100000 us.
    // Below speed 1 it lengthens, floored at speed 0.5.
    const int64_t missing_us = int64_t(frame_us * (rules.missing_frames + 0.5));
    // A LOCKING source counts its quiet from anything heard; any other state counts from the
    // newest mark, or from heard_us when there is none.
    const int64_t since_us = state_ == SyncState::Locking ? now_us - heard_us : now_us - last_us;
    const SyncState before = state_;
    if (state_ != SyncState::Hold && (marked || state_ == SyncState::Locking))
        state_ = after_quiet(state_, since_us, missing_us, rules.freewheel_us);
    if (state_ == SyncState::Hold && before != SyncState::Hold && marked)
        hold_ms_ = expected_ms(last_us + missing_us + rules.freewheel_us);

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
    // A jump is reported in exactly one reading.
    jump_pending_ = false;
    return reading;
}

}  // namespace quild::sync
