#include "platform/osc_packet.h"

#include <cstring>

namespace quild::platform {

namespace {

void put_bytes(OscPacket& packet, const void* data, size_t size) {
    if (packet.overflow || size > sizeof packet.bytes - packet.size) {
        packet.overflow = true;
        return;
    }
    std::memcpy(packet.bytes + packet.size, data, size);
    packet.size += size;
}

void put_be32(OscPacket& packet, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                              uint8_t(value)};
    put_bytes(packet, bytes, sizeof bytes);
}

// The text, its terminating NUL and up to three more to a multiple of 4.
void put_padded(OscPacket& packet, std::string_view text) {
    static constexpr uint8_t kZeros[4] = {};
    put_bytes(packet, text.data(), text.size());
    put_bytes(packet, kZeros, 4 - text.size() % 4);
}

}  // namespace

void osc_begin(OscPacket& packet, std::string_view address, std::string_view types) {
    packet.size = 0;
    packet.overflow = false;
    put_padded(packet, address);
    char tags[16];
    if (types.size() + 1 > sizeof tags) {
        packet.overflow = true;
        return;
    }
    tags[0] = ',';
    std::memcpy(tags + 1, types.data(), types.size());
    put_padded(packet, std::string_view(tags, types.size() + 1));
}

void osc_add_int(OscPacket& packet, int32_t value) {
    put_be32(packet, uint32_t(value));
}

void osc_add_float(OscPacket& packet, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put_be32(packet, bits);
}

void osc_add_string(OscPacket& packet, std::string_view text) {
    // A NUL inside would end the string early for the reader; send up to it.
    put_padded(packet, text.substr(0, text.find('\0')));
}

}  // namespace quild::platform
