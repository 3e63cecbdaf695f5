#include "events/midi_bytes.h"

namespace quild {

namespace {

// Data bytes after a system common status (F1-F6); F4 and F5 are undefined
// and carry none.
uint32_t system_common_data(uint8_t status) {
    switch (status) {
        case 0xF1:
        case 0xF3:
            return 1;
        case 0xF2:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

uint32_t midi_message_length(uint8_t status) {
    if (status < 0x80 || status >= 0xF0) return 0;
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

void split_midi_bytes(const uint8_t* bytes, size_t size, void* user,
                      void (*out)(void* user, const MidiMessage& message)) {
    if (bytes == nullptr || out == nullptr) return;
    uint8_t running = 0;    // the channel status data bytes belong to; 0: none
    uint32_t skipping = 0;  // data bytes of a system common message still to skip
    bool in_sysex = false;
    uint8_t data[2] = {};
    uint32_t have = 0;  // data bytes gathered for `running`
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = bytes[i];
        if (byte >= 0xF8) continue;  // real time: anywhere, no effect on the rest
        if (byte >= 0x80) {
            in_sysex = byte == 0xF0;
            skipping = system_common_data(byte);
            running = midi_message_length(byte) != 0 ? byte : 0;
            have = 0;
            continue;
        }
        if (in_sysex) continue;
        if (skipping > 0) {
            --skipping;
            continue;
        }
        if (running == 0) continue;  // stray data byte
        data[have++] = byte;
        if (have + 1 < midi_message_length(running)) continue;
        MidiMessage message;
        message.status = running;
        message.data1 = data[0];
        message.data2 = have > 1 ? data[1] : 0;
        out(user, message);
        have = 0;
    }
}

}  // namespace quild
