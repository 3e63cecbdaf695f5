// Raw MIDI bytes as a port or a network packet carries them, split into the
// channel messages the show reacts to (note off / on, poly pressure, control
// change, program change, channel pressure, pitch bend).
//
// Running status is followed: data bytes after a complete message repeat the
// last channel status. System exclusive (F0 ... F7) is skipped up to its end
// or the next status byte; system common messages are skipped with their data
// bytes and cancel running status; real-time bytes (F8-FF) may sit anywhere,
// even inside another message, and are skipped. A message cut short by the
// end of the bytes or by another status byte is dropped. Nothing is read past
// `size`.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quild {

struct MidiMessage {
    uint8_t status = 0;  // 0x80-0xEF: kind in the high nibble, channel 0-15 in the low
    uint8_t data1 = 0;
    uint8_t data2 = 0;  // 0 for the two-byte kinds (program, channel pressure)
};

// Bytes of a channel message, status included: 3, or 2 for program change and
// channel pressure; 0 for anything that is no channel status.
uint32_t midi_message_length(uint8_t status);

// Hands each complete channel message in `bytes` to `out`, in order.
void split_midi_bytes(const uint8_t* bytes, size_t size, void* user,
                      void (*out)(void* user, const MidiMessage& message));

}  // namespace quild
