// MIDI timecode picked out of raw MIDI bytes: quarter frames (F1 0nnn dddd)
// and the Full Frame system exclusive message
// (F0 7F <device> 01 01 hh mm ss ff F7, the rate in bits 5-6 of hh).
//
// Anything else is skipped: channel messages, other system exclusive
// messages, real-time bytes (which may sit anywhere), and a message cut short
// by another status byte or by the end of the bytes. Nothing is read past
// `size`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sync/timecode.h"

namespace quild::sync {

enum class MtcKind : uint8_t { QuarterFrame, FullFrame };

struct MtcMessage {
    MtcKind kind = MtcKind::QuarterFrame;
    int64_t at_us = 0;                        // local time the message arrived
    uint8_t piece = 0;                        // quarter frame: which nibble, 0-7
    uint8_t value = 0;                        // quarter frame: the nibble
    Timecode tc;                              // full frame: the time
    TimecodeRate rate = TimecodeRate::Fps25;  // full frame: the rate
};

// The rate that MIDI timecode's two rate bits (0-3) stand for.
TimecodeRate mtc_rate(uint8_t bits);

// Hands each timecode message in `bytes` to `out`, stamped `at_us`; returns
// how many there were.
uint32_t find_mtc(const uint8_t* bytes, size_t size, int64_t at_us, void* user,
                  void (*out)(void* user, const MtcMessage& message));

}  // namespace quild::sync
