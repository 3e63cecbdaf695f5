/*
 * Picks timecode out of raw MIDI bytes with a small state machine. A status byte starts gathering
 * an F0 or F1 message, and data bytes fill it. An F7 after exactly eight bytes of body hands that
 * body to full_frame to check. Each accepted message goes to the caller's callback, all stamped
 * with the one arrival time given.
 */
#include "sync/mtc_bytes.h"

namespace quild::sync {

namespace {

// F0 7F <device> 01 01 hh mm ss ff F7: the bytes after F0, the device any.
constexpr size_t kFullFrameBody = 8;

// Byte 1, the device, is not checked. The fields are filled before the range check, so a false
// return leaves them set but unsent.
bool full_frame(const uint8_t* body, MtcMessage& message) {
    if (body[0] != 0x7F || body[2] != 0x01 || body[3] != 0x01) return false;
    const uint8_t hh = body[4];
    message.kind = MtcKind::FullFrame;
    // Example: hh 0x61 gives rate bits 3 (30 fps) and hours 1.
    message.rate = mtc_rate(uint8_t(hh >> 5 & 3));
    message.tc.hours = hh & 0x1F;
    message.tc.minutes = body[5];
    message.tc.seconds = body[6];
    message.tc.frames = body[7];
    return message.tc.hours < 24 && message.tc.minutes < 60 && message.tc.seconds < 60 &&
           message.tc.frames < 30;
}

}  // namespace

TimecodeRate mtc_rate(uint8_t bits) {
    switch (bits & 3) {
        case 0:
            return TimecodeRate::Fps24;
        case 1:
            return TimecodeRate::Fps25;
        case 2:
            return TimecodeRate::Fps2997Drop;
        default:
            return TimecodeRate::Fps30;
    }
}

uint32_t find_mtc(const uint8_t* bytes, size_t size, int64_t at_us, void* user,
                  void (*out)(void* user, const MtcMessage& message)) {
    if (bytes == nullptr || out == nullptr) return 0;
    uint32_t found = 0;
    uint8_t status = 0;  // the system message being gathered (F0 or F1); 0: none
    uint8_t body[kFullFrameBody] = {};
    size_t have = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = bytes[i];
        // Skipping without resetting the status keeps a clock byte inside a message from cutting
        // it short.
        if (byte >= 0xF8) continue;  // real time: anywhere, no effect on the rest
        if (byte >= 0x80) {
            if (byte == 0xF7 && status == 0xF0 && have == kFullFrameBody) {
                MtcMessage message;
                message.at_us = at_us;
                if (full_frame(body, message)) {
                    out(user, message);
                    ++found;
                }
            }
            status = byte == 0xF0 || byte == 0xF1 ? byte : 0;
            have = 0;
            continue;
        }
        // Example: 0x35 is piece 3, nibble 5. The status clears here, so any further data bytes
        // without a new F1 are dropped.
        if (status == 0xF1) {
            MtcMessage message;
            message.at_us = at_us;
            message.piece = uint8_t(byte >> 4 & 7);
            message.value = byte & 0x0F;
            out(user, message);
            ++found;
            status = 0;
        } else if (status == 0xF0) {
            if (have < kFullFrameBody)
                body[have++] = byte;
            else
                status = 0;  // longer than a full frame: some other message
        }
    }
    return found;
}

}  // namespace quild::sync
