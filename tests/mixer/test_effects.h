// Small effects for driving the deck model, the interpreter and the
// transitions in tests.
//
// Probe<Id> keeps a state block that counts ticks, resets and inputs and copies
// the input record it was last given; every call is appended to probe_log().
// Its render fills the target with a pattern derived from Id, x, y and its tick
// count, so two decks (or two states) give different, known pictures.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "show/engine.h"
#include "core/frame.h"
#include "mixer/effect.h"

namespace quild::testing {

struct ProbeState {
    int32_t id = 0;
    int32_t ticks = 0;   // sum of advance tick counts
    int32_t resets = 0;  // message 1 on this block since load
    int32_t inputs = 0;  // message 3 count
    InputRecord last_input;
};

struct ProbeCall {
    int32_t id;
    uint8_t message;
    uint8_t deck;
    uint8_t control;
    uint8_t ticks;
};

inline std::vector<ProbeCall>& probe_log() {
    static std::vector<ProbeCall> log;
    return log;
}

inline uint32_t probe_pixel(int32_t id, int32_t ticks, int32_t x, int32_t y) {
    uint32_t h = uint32_t(id) * 0x9E3779B9u ^ uint32_t(ticks) * 0x85EBCA6Bu;
    h ^= uint32_t(x) * 0xC2B2AE35u + uint32_t(y) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h & 0x00FFFFFFu;
}

template <int Id>
struct Probe {
    static inline ProbeState live;
    static inline int32_t loads = 0;

    static void entry(uint8_t message, CallRecord& rec) {
        probe_log().push_back({Id, message, rec.deck, rec.control, rec.ticks});
        switch (message) {
            case kMsgLoad:
                ++loads;
                break;
            case kMsgReset: {
                const int32_t resets = live.resets;
                live = ProbeState{};
                live.id = Id;
                live.resets = resets + 1;
                break;
            }
            case kMsgAdvance:
                live.ticks += rec.ticks;
                rec.ticks = 0;  // the deck model must set the count again for deck 1
                break;
            case kMsgInput:
                ++live.inputs;
                live.last_input = *rec.input;
                break;
            case kMsgRender: {
                uint32_t* t = rec.engine->render_target;
                for (int32_t y = 0; y < kFrameHeight; ++y)
                    for (int32_t x = 0; x < kFrameWidth; ++x)
                        t[size_t(y) * kFrameWidth + x] = probe_pixel(Id, live.ticks, x, y);
                break;
            }
        }
        rec.state = &live;
        rec.state_size = int32_t(sizeof live);
    }
};

// Clears the call log and every probe's live block and load count.
inline void reset_probes() {
    probe_log().clear();
    Probe<1>::live = {};
    Probe<2>::live = {};
    Probe<3>::live = {};
    Probe<4>::live = {};
    Probe<1>::loads = Probe<2>::loads = Probe<3>::loads = Probe<4>::loads = 0;
}

// The saved state block of a deck, read as a probe state.
inline ProbeState deck_state(const Engine& engine, int deck) {
    ProbeState s;
    const auto& saved = engine.mixer.decks[size_t(deck)].saved;
    if (saved.size() == sizeof s) std::memcpy(&s, saved.data(), sizeof s);
    return s;
}

// Effect table for tests: probe_a, probe_b, a disabled probe_off, and a second
// probe_a row (never chosen: the first match wins).
inline std::vector<EffectRow> probe_table() {
    return {
        {Probe<1>::entry, "probe_a", 1},
        {Probe<2>::entry, "probe_b", 1},
        {Probe<3>::entry, "probe_off", 0},
        {Probe<4>::entry, "probe_a", 1},
    };
}

}  // namespace quild::testing
