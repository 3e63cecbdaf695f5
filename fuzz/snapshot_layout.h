// Show states in the short form the snapshot target reads.
//
// A saved state of the default show is about 9 MB, almost all of it the
// frame-sized buffers (frame buffer, scratch and deck frames, grey scratch,
// fader maps); the pieces a restore can get wrong (clock, decks, mixer state,
// input record, score, effect blocks) take a few tens of kilobytes around
// them. The short form leaves out the bytes of every frame-sized buffer and
// keeps its length field; expanding puts bytes of the right length back after
// each such field, in order. So the fuzzer mutates what matters, inputs stay
// small, and an input that keeps the layout restores.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "show/engine.h"

namespace quild::fuzz {

// A frame-sized buffer of the state: its length field and its bytes.
struct BigBuffer {
    uint64_t count = 0;  // the length field: elements, not bytes
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

inline uint64_t read_u64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The engine's frame-sized buffers, in no particular order.
inline std::vector<BigBuffer> big_buffers(const Engine& engine) {
    std::vector<BigBuffer> out;
    auto add = [&](const auto& v) {
        using T = typename std::decay_t<decltype(v)>::value_type;
        if (v.size() * sizeof(T) >= 65536)
            out.push_back(
                {v.size(), reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(T)});
    };
    add(engine.frame_buffer);
    for (const auto& s : engine.scratch) add(s);
    add(engine.grey_scratch);
    for (const Image& map : engine.mixer.fader_maps) add(map.grey);
    for (const auto& b : engine.mixer.deck_buffers) add(b);
    return out;
}

// Where each of `buffers` lies in `state`, a state the engine just saved: the
// offsets of their bytes, each right after its length field, in the order
// they appear. A buffer whose bytes are not found is left out.
struct Placed {
    size_t at = 0;
    BigBuffer buffer;
};

inline std::vector<Placed> place_buffers(const std::vector<uint8_t>& state,
                                         std::vector<BigBuffer> buffers) {
    std::vector<Placed> placed;
    for (size_t p = 0; p + 8 <= state.size() && !buffers.empty();) {
        const uint64_t field = read_u64(state.data() + p);
        bool found = false;
        for (size_t i = 0; i < buffers.size(); ++i) {
            const BigBuffer& b = buffers[i];
            if (b.count != field || state.size() - (p + 8) < b.size ||
                std::memcmp(state.data() + p + 8, b.bytes, b.size) != 0)
                continue;
            placed.push_back({p + 8, b});
            p += 8 + b.size;
            buffers.erase(buffers.begin() + std::ptrdiff_t(i));
            found = true;
            break;
        }
        if (!found) ++p;
    }
    return placed;
}

// The short form of `state`: the bytes of every placed buffer left out.
inline std::vector<uint8_t> shorten(const std::vector<uint8_t>& state,
                                    const std::vector<Placed>& placed) {
    std::vector<uint8_t> out;
    size_t from = 0;
    for (const Placed& p : placed) {
        out.insert(out.end(), state.begin() + std::ptrdiff_t(from),
                   state.begin() + std::ptrdiff_t(p.at));
        from = p.at + p.buffer.size;
    }
    out.insert(out.end(), state.begin() + std::ptrdiff_t(from), state.end());
    return out;
}

// A full state from a short form: after the first length field equal to the
// first buffer's count, that buffer's bytes; then on from there for the next
// buffer, and so on. `out` is reused between calls.
inline void expand(const uint8_t* data, size_t size, const std::vector<BigBuffer>& layout,
                   std::vector<uint8_t>& out) {
    out.clear();
    size_t from = 0;
    size_t p = 0;
    for (const BigBuffer& b : layout) {
        while (p + 8 <= size && read_u64(data + p) != b.count) ++p;
        if (p + 8 > size) break;
        p += 8;
        out.insert(out.end(), data + from, data + p);
        out.insert(out.end(), b.bytes, b.bytes + b.size);
        from = p;
    }
    out.insert(out.end(), data + from, data + size);
}

}  // namespace quild::fuzz
