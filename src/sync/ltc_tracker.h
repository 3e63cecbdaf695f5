// Following decoded LTC frames: the timecode rate, the source's speed, the
// state, and the source's time at any local time.
//
// Frames come in as a decoder reports them, each with the local time its last
// sample was heard. A frame is reported when it ends, so the source's time at
// that moment is the frame's label plus one frame. Between frames the time
// runs on at the measured speed. The tracker knows nothing of audio: tests
// drive it with sample positions turned into times, so it is deterministic.
//
// A frame continues the run only when it is one frame on at the rate (the
// rate known, or the one the frames' length points to) and ends within a
// frame of where the run stands by then. A frame that is not (a skip, a
// locate, the source going on after a pause, a damaged frame) is a jump,
// which a second frame in line with it, and heard right after it, confirms.
// The rate is decided by the drop-frame bit, by the frames' length when that
// points to one rate only, or by the frames wrapping twice after the same
// label (labels 0 to N-1 filling a whole second), in frames of one length
// that allows N: one wrap after label 23 or 24 alone could as well be frames
// lost at a faster rate. Frames that change length at a stroke, a label past
// the rate's last or the drop-frame bit going put the rate in doubt again,
// and while it is in doubt the tracker never claims LOCKED: labels read at
// the wrong rate would put the show a frame or more off.
#pragma once

#include <cstdint>

#include "sync/time_source.h"
#include "sync/timecode.h"
#include "sync/timecode_core.h"

namespace quild::sync {

struct LtcFrame {
    Timecode tc;
    bool drop_frame = false;  // the frame's drop-frame bit: 29.97
    int64_t start_us = 0;     // local time of the frame's first sample
    int64_t end_us = 0;       // local time of the frame's last sample
};

// The quiet rules, and the frames in a row that lock.
struct LtcTrackerRules : QuietRules {
    int32_t lock_frames = 4;  // consecutive frames before LOCKED
};

class LtcTracker {
  public:
    explicit LtcTracker(LtcTrackerRules rules = {}) : rules_(rules) {}

    void frame(const LtcFrame& frame);
    // The reading at `now_us`. Once a frame was decoded its note says which
    // and how long before `now_us` it ended ("heard 01:00:02:03, 12.3 ms
    // ago"), the source as the follower heard it, for the overlay and the
    // sync log; it holds until the next reading.
    SourceReading read(int64_t now_us);

    TimecodeRate rate() const { return rate_; }
    // True once the rate is decided (not only the likeliest one).
    bool rate_known() const { return rate_from_ != RateFrom::Doubt; }
    const Timecode& last_timecode() const { return last_.tc; }
    // The latest trusted frame, with its local times.
    const LtcFrame& last_frame() const { return last_; }
    // The latest frame decoded, in line or not (valid once one was).
    const LtcFrame& heard_frame() const { return heard_frame_; }

  private:
    // What decided the rate, weakest first.
    enum class RateFrom : uint8_t { Doubt, Length, Wraps, DropBit };

    void update_rate(const LtcFrame& frame);
    bool heard_after(const LtcFrame& frame) const;
    bool stretched(const LtcFrame& frame) const;
    bool continues(const Timecode& from, const LtcFrame& frame, bool from_run_end);
    bool length_allows(int32_t count) const;
    bool in_time(const LtcFrame& frame) const;
    bool agrees_in_time(const LtcFrame& first, const LtcFrame& next) const;
    double frame_end_ms(const LtcFrame& frame) const;
    void restart_run(const LtcFrame& frame, int32_t wrapped_from);
    void extend_run(const LtcFrame& frame);

    LtcTrackerRules rules_;
    TimecodeCore core_;
    TimecodeRate rate_ = TimecodeRate::Fps25;
    RateFrom rate_from_ = RateFrom::Doubt;
    bool has_last_ = false;
    LtcFrame last_;  // the latest trusted frame
    bool has_candidate_ = false;
    LtcFrame candidate_;  // a frame off the trusted line, waiting for a second one
    int32_t candidate_wrapped_from_ = -1;
    int32_t run_ = 0;  // consecutive frames so far
    Timecode run_first_;
    // The run began on frame 0 right after label N, a wrap no rate confirmed
    // yet (-1: it began otherwise). A second wrap after N decides the rate.
    int32_t run_wrapped_from_ = -1;
    bool heard_ = false;
    LtcFrame heard_frame_;      // the latest frame decoded, in line or not
    int64_t heard_end_us_ = 0;  // its end
    double heard_fps_ = 0.0;    // the frames per second the latest length measured made
    // The frames per second of the latest frame heard alone (after a gap:
    // its first sample found less exactly), by its own length.
    double lone_fps_ = 0.0;
    // The frames per second of the latest frame's length when it was heard
    // right after the one before it; 0 when it came after a gap.
    double before_fps_ = 0.0;
    bool length_stepped_ = false;  // the latest frame's length changed at a stroke
    char note_[48] = {};           // the reading's note: what was heard last, and when
};

}  // namespace quild::sync
