// Following MIDI timecode: quarter frames and Full Frame messages in, the
// source's state and time at any local time out.
//
// Eight quarter frames carry one time, a nibble each (piece 0: frames low
// ... piece 7: hours high and the rate), and take two frames to arrive: each
// piece stands a quarter frame after the one before, piece 0 on the frame
// its block is labelled with. So the block's label is known when piece 7
// arrives, 1 3/4 frames later, and the next block starts 2 frames after it.
// The first whole block of 8 pieces in sequence locks, and reports a jump
// (the show stood while it locked, and moves there); from then on every
// piece in sequence is a mark of the source's time, and between marks the
// time runs on at the measured speed.
//
// A block whose time, read at its own rate, is more than a frame from where
// the run stands is a jump, a change of rate included; a piece a whole frame
// after the one before is out of sequence whatever its number (whole blocks
// were lost between).
//
// Quarter frames running backwards (pieces 7, 6, ... 0) are told apart and
// not followed: the state stays LOCKING, the show stands. A Full Frame
// message (a locate) moves the show to its time and holds it there until
// quarter frames lock again. Going quiet follows the same rules as LTC
// (sync/quiet.h). The tracker knows nothing of ports or threads: tests drive
// it with stamped messages, so it is deterministic.
#pragma once

#include <array>
#include <cstdint>

#include "sync/mtc_bytes.h"
#include "sync/time_source.h"
#include "sync/timecode.h"
#include "sync/timecode_core.h"

namespace quild::sync {

struct MtcTrackerRules : QuietRules {};

class MtcTracker {
  public:
    explicit MtcTracker(MtcTrackerRules rules = {}) : rules_(rules) {}

    void message(const MtcMessage& message);
    SourceReading read(int64_t now_us);

    TimecodeRate rate() const { return rate_; }
    // +1 while the pieces run forwards, -1 backwards.
    int32_t direction() const { return direction_; }

  private:
    void quarter_frame(const MtcMessage& message);
    void full_frame(const MtcMessage& message);
    void complete_block(int64_t at_us);
    void add_mark(double ms, int64_t at_us);
    double quarter_ms() const { return frame_ms(rate_) / 4.0; }

    MtcTrackerRules rules_;
    TimecodeCore core_;
    TimecodeRate rate_ = TimecodeRate::Fps25;
    std::array<uint8_t, 8> nibbles_{};
    int32_t last_piece_ = -1;  // the piece heard last; -1: none
    int32_t direction_ = 1;
    int32_t run_ = 0;          // pieces in sequence in `direction_`
    int64_t heard_us_ = 0;     // when the last piece arrived
    bool base_known_ = false;  // `base_ms_` holds for the pieces arriving now
    double base_ms_ = 0.0;     // the label of the block the arriving pieces belong to
};

}  // namespace quild::sync
