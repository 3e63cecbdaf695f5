// MIDI timecode of a moving time: the quarter frames (F1 0nnn dddd) due as
// the time passes, and a Full Frame message (F0 7F 7F 01 01 hh mm ss ff F7)
// where the time jumps.
//
// Quarter frame q (counted from time 0) is due when the time reaches
// q quarter frames: piece q mod 8 of the block labelled with frame
// (q / 8) * 2, so every block starts on an even frame and piece 0 goes out
// on the frame its block names, as a receiver counts them. Each call hands
// out the pieces that became due since the last one, in order. A time that
// went back, or ran on more than two frames since the last call, is a jump,
// as is the first call: a Full Frame names the frame the time is in, and the
// quarter frames go on from the next piece due. A time that stands sends
// nothing. Pure and allocation-free.
#pragma once

#include <cstdint>

#include "sync/timecode.h"

namespace quild::sync {

// The longest message handed out (a Full Frame).
inline constexpr uint32_t kMtcMaxMessage = 10;

struct MtcOutState {
    TimecodeRate rate = TimecodeRate::Fps25;
    bool placed = false;     // a Full Frame has gone out and the pieces run
    int64_t next_piece = 0;  // the quarter frame due next, counted from time 0
};

using MidiSend = void (*)(void* user, const uint8_t* bytes, uint32_t length);

// The quarter frame that time `ms` lies in (quarter frames since time 0).
int64_t quarter_frame_at(double ms, TimecodeRate rate);

// Hands `send` the messages for time `ms`: a Full Frame first when
// `jumped` (or the time jumped by itself), then the quarter frames due.
// Returns how many messages were sent.
uint32_t mtc_out(MtcOutState& state, double ms, bool jumped, void* user, MidiSend send);

}  // namespace quild::sync
