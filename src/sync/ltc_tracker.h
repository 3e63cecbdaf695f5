// Following decoded LTC frames: the timecode rate, the source's speed, the
// state, and the source's time at any local time.
//
// Frames come in as a decoder reports them, each with the local time its last
// sample was heard. A frame is reported when it ends, so the source's time at
// that moment is the frame's label plus one frame. Between frames the time
// runs on at the measured speed. The tracker knows nothing of audio: tests
// drive it with sample positions turned into times, so it is deterministic.
#pragma once

#include <array>
#include <cstdint>

#include "sync/time_source.h"
#include "sync/timecode.h"

namespace quild::sync {

struct LtcFrame {
    Timecode tc;
    bool drop_frame = false;  // the frame's drop-frame bit: 29.97
    int64_t start_us = 0;     // local time of the frame's first sample
    int64_t end_us = 0;       // local time of the frame's last sample
};

struct LtcTrackerRules {
    int32_t lock_frames = 4;         // consecutive frames before LOCKED
    int32_t missing_frames = 2;      // frames missed before FREEWHEEL
    int64_t freewheel_us = 1000000;  // FREEWHEEL lasts this long, then HOLD
};

class LtcTracker {
  public:
    explicit LtcTracker(LtcTrackerRules rules = {}) : rules_(rules) {}

    void frame(const LtcFrame& frame);
    SourceReading read(int64_t now_us);

    TimecodeRate rate() const { return rate_; }
    const Timecode& last_timecode() const { return last_.tc; }
    // The latest trusted frame, with its local times.
    const LtcFrame& last_frame() const { return last_; }

  private:
    struct Mark {
        double tc_end_ms;
        int64_t end_us;
    };

    void detect_rate(const LtcFrame& frame);
    double frame_end_ms(const LtcFrame& frame) const;
    double expected_ms(int64_t now_us) const;
    void restart_run(const LtcFrame& frame);
    void extend_run(const LtcFrame& frame);

    LtcTrackerRules rules_;
    TimecodeRate rate_ = TimecodeRate::Fps25;
    bool rate_known_ = false;    // seen the frames wrap (or the drop-frame bit)
    bool rate_guessed_ = false;  // the frames' length points to one rate only
    SyncState state_ = SyncState::Stopped;
    bool has_last_ = false;
    LtcFrame last_;  // the latest trusted frame
    bool has_candidate_ = false;
    LtcFrame candidate_;  // a frame off the trusted line, waiting for a second one
    int32_t run_ = 0;     // consecutive frames so far
    bool jump_pending_ = false;
    double speed_ = 1.0;
    double hold_ms_ = 0.0;  // the time the show stands at in HOLD
    std::array<Mark, 32> marks_{};
    uint32_t mark_count_ = 0;  // marks of the current run (the latest kept)
};

}  // namespace quild::sync
