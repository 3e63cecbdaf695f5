// OSC messages written into a fixed buffer, for senders that must neither
// allocate nor wait: an address, a type tag string and big-endian arguments,
// each padded to 4 bytes. A message that does not fit is marked and must not
// be sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quild::platform {

struct OscPacket {
    uint8_t bytes[256];
    size_t size = 0;
    bool overflow = false;
};

// Starts `packet` anew as a message to `address` with the type tags `types`
// ("fi", "ss", ...; the leading comma is added).
void osc_begin(OscPacket& packet, std::string_view address, std::string_view types);
void osc_add_int(OscPacket& packet, int32_t value);
void osc_add_float(OscPacket& packet, float value);
void osc_add_string(OscPacket& packet, std::string_view text);

}  // namespace quild::platform
