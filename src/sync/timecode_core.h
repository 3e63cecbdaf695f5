// What every timecode follower (LTC, MIDI timecode) does once it knows where
// the source stood when: the marks of the current run, the speed measured
// across them, the state, and the source's time at any local time, with the
// quiet rules (sync/quiet.h) applied.
//
// A mark is a source time and the local time it was heard. The newest mark
// is where the source was last seen; between marks the time runs on at the
// speed the run's oldest and newest kept marks give. The follower above
// decides which input is a mark, when a run starts anew, when the source
// jumped and when it located; the core does the bookkeeping and the reading.
#pragma once

#include <array>
#include <cstdint>

#include "sync/sync_state.h"
#include "sync/time_source.h"

namespace quild::sync {

// When a quiet source turns FREEWHEEL, then HOLD.
struct QuietRules {
    int32_t missing_frames = 2;      // frames missed before FREEWHEEL
    int64_t freewheel_us = 1000000;  // FREEWHEEL lasts this long, then HOLD
};

class TimecodeCore {
  public:
    struct Mark {
        double ms = 0.0;    // the source's time
        int64_t at_us = 0;  // the local time it was heard
    };

    SyncState state() const { return state_; }
    void set_state(SyncState state) { state_ = state; }
    // LOCKED or FREEWHEEL: the show follows the run.
    bool trusted() const { return state_ == SyncState::Locked || state_ == SyncState::Freewheel; }
    double speed() const { return speed_; }
    void reset_speed() { speed_ = 1.0; }

    // The run starts anew at `mark`; the speed stays as measured until the
    // run has two marks.
    void restart(const Mark& mark);
    // The run goes on: one more mark, and the speed across the kept ones.
    void add(const Mark& mark);
    // No marks: the next one starts a run.
    void forget() { count_ = 0; }
    uint32_t kept() const;
    bool marked() const { return count_ > 0; }
    const Mark& newest() const { return marks_[(count_ - 1) % marks_.size()]; }
    // The source's time at `now_us`, run on from the newest mark.
    double expected_ms(int64_t now_us) const;

    // The source moved discontinuously: the next reading says so, once.
    void report_jump() { jump_pending_ = true; }
    // A locate: the source stands at `ms` (HOLD) and the show moves there.
    void locate(double ms);

    // The reading at `now_us`, after the quiet rules: `frame_ms` is the
    // source's frame at speed 1, `heard_us` when anything was last heard (what
    // a LOCKING source's quiet counts from).
    SourceReading read(int64_t now_us, double frame_ms, int64_t heard_us, const QuietRules& rules);

  private:
    SyncState state_ = SyncState::Stopped;
    bool jump_pending_ = false;
    double speed_ = 1.0;
    double hold_ms_ = 0.0;  // the time the show stands at in HOLD
    std::array<Mark, 32> marks_{};
    uint32_t count_ = 0;  // marks of the current run (the latest kept)
};

}  // namespace quild::sync
