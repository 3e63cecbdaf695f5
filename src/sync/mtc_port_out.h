// MIDI timecode out on a MIDI output (the virtual port "quild"): the quarter
// frames of the show's time as it plays, a Full Frame where it jumps.
#pragma once

#include "platform/midi.h"
#include "sync/mtc_out.h"
#include "sync/timecode_out.h"

namespace quild::sync {

class MtcPortOut final : public TimecodeOut {
  public:
    MtcPortOut(platform::Midi& midi, TimecodeRate rate) : midi_(midi) { state_.rate = rate; }

    void frame(const TimecodeFrame& frame) override;

  private:
    platform::Midi& midi_;
    MtcOutState state_;
};

}  // namespace quild::sync
