// OSC packets written out byte by byte, for the receiver's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quild::platform {

// OSC aligns every field to 4 bytes with zero bytes. A string always keeps at least one null:
// "/1/push3" is 8 bytes, then 9 with its null, padded to 12.
inline void pad(std::vector<uint8_t>& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

inline void put_string(std::vector<uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
    pad(out);
}

// Writes big-endian, most significant byte first, as OSC requires. Negative values go out as their
// two's-complement bits.
inline void put_int(std::vector<uint8_t>& out, int32_t v) {
    const auto u = uint32_t(v);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(u >> shift));
}

// One argument. Its type is the OSC type tag character. A float keeps its raw bits in i, so
// put_int writes it unchanged.
struct Arg {
    char type;
    std::string s;  // 's'; the bytes of 'b' and 'm'
    int32_t i = 0;  // 'i'; 'f' as its bit pattern
};

// The address comes first, then the type tags starting with ',', then the arguments. For
// "/quild/midi" with two ints, the address takes bytes 0–11, ",ii" with its null takes bytes
// 12–15, and the ints start at byte 16. A type other than s, i, f, m or b adds a tag but no bytes.
inline std::vector<uint8_t> message(const std::string& path, const std::vector<Arg>& args) {
    std::vector<uint8_t> out;
    put_string(out, path);
    std::string tags = ",";
    for (const Arg& a : args) tags += a.type;
    put_string(out, tags);
    for (const Arg& a : args) {
        if (a.type == 's') put_string(out, a.s);
        if (a.type == 'i' || a.type == 'f') put_int(out, a.i);
        // The MIDI type is four raw bytes, so it needs no padding.
        if (a.type == 'm') out.insert(out.end(), a.s.begin(), a.s.end());
        if (a.type == 'b') {
            put_int(out, int32_t(a.s.size()));
            out.insert(out.end(), a.s.begin(), a.s.end());
            pad(out);
        }
    }
    return out;
}

inline Arg str(const std::string& s) {
    return {'s', s};
}
inline Arg num(int32_t i) {
    return {'i', "", i};
}

inline Arg real(float f) {
    Arg a{'f', "", 0};
    // Copies the float's bit pattern rather than converting it: 1.0f becomes 0x3F800000.
    std::memcpy(&a.i, &f, sizeof f);
    return a;
}
// The OSC MIDI type: port, status, data1, data2.
inline Arg midi(uint8_t status, uint8_t data1, uint8_t data2) {
    return {'m', std::string{char(0), char(status), char(data1), char(data2)}};
}
inline Arg blob(const std::vector<uint8_t>& bytes) {
    return {'b', std::string(bytes.begin(), bytes.end())};
}

// The bundle header is "#bundle" with its null (8 bytes) plus an 8-byte time tag, so the first
// element's size starts at byte 16. Elements are length-prefixed, and messages are already padded,
// so no further padding is needed.
inline std::vector<uint8_t> bundle(const std::vector<std::vector<uint8_t>>& elements) {
    std::vector<uint8_t> out;
    put_string(out, "#bundle");
    put_int(out, 0);
    put_int(out, 1);  // time tag "immediately"
    for (const auto& e : elements) {
        put_int(out, int32_t(e.size()));
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

}  // namespace quild::platform
