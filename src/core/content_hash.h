// The content hash: 64 bits that stand for a run of bytes, for telling two
// frames, two snapshots or two files apart (never for security).
//
// Byte steps are FNV-1a: h = (h ^ byte) * prime, from the FNV offset basis.
// Frame hashes are stored in tests, so byte steps never change. Word steps
// take eight bytes at once, about eight times as fast, for what is large and
// only compared with itself (a pack's or a program's fingerprint): h ^= word,
// h *= prime, h ^= h >> 29, the shift carrying high bits down where a
// multiply alone only carries low bits up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quild {

inline constexpr uint64_t kContentHashStart = 0xcbf29ce484222325ull;  // FNV-1a offset basis
inline constexpr uint64_t kContentHashPrime = 0x100000001b3ull;       // FNV-1a 64-bit prime

struct ContentHash {
    uint64_t value = kContentHashStart;

    // Each byte one FNV-1a step.
    void add_bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        uint64_t h = value;
        for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * kContentHashPrime;
        value = h;
    }
    void add_bytes(std::string_view text) { add_bytes(text.data(), text.size()); }

    // One word step.
    void add_word(uint64_t word) {
        value ^= word;
        value *= kContentHashPrime;
        value ^= value >> 29;
    }
    // Each whole 8-byte word (little-endian) one word step, then each byte
    // after the last whole word one word step of its own.
    void add_words(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            add_word(word);
        }
        for (; i < size; ++i) add_word(p[i]);
    }
};

// FNV-1a of `size` bytes.
inline uint64_t content_hash(const void* data, size_t size) {
    ContentHash h;
    h.add_bytes(data, size);
    return h.value;
}

}  // namespace quild
