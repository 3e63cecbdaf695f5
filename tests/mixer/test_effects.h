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

#include "core/frame.h"
#include "effect_api/effect.h"
#include "effect_api/effect_adapter.h"
#include "show/engine.h"

namespace quild::testing {

// The block as the tests read it.
struct ProbeState {
    int32_t id = 0;
    int32_t ticks = 0;   // sum of advance tick counts
    int32_t resets = 0;  // message 1 on this block
    int32_t inputs = 0;  // message 3 count
    InputRecord last_input;
};

// The block as the effect keeps it: the input record as bytes, so that no
// padding byte lies in the block.
struct ProbeBlock {
    int32_t id;
    int32_t ticks;
    int32_t resets;
    int32_t inputs;
    uint8_t last_input[sizeof(InputRecord)];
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
    using State = ProbeBlock;
    static inline int32_t loads = 0;

    static void log(uint8_t message, const FrameContext& frame) {
        probe_log().push_back({Id, message, frame.deck, frame.control, frame.ticks});
    }
    static void on_load(NoShared&, const LoadContext&) {
        probe_log().push_back({Id, kMsgLoad, 0, 0, 0});
        ++loads;
    }
    static void on_reset(State& live, NoShared&, FrameContext& frame) {
        log(kMsgReset, frame);
        const int32_t resets = live.resets;
        live = ProbeBlock{};
        live.id = Id;
        live.resets = resets + 1;
    }
    static void on_advance(State& live, NoShared&, FrameContext& frame) {
        log(kMsgAdvance, frame);
        live.ticks += frame.ticks;
        frame.ticks = 0;  // a deck model that reuses the context would lose deck 1's count
    }
    static void on_input(State& live, NoShared&, FrameContext& frame) {
        log(kMsgInput, frame);
        ++live.inputs;
        std::memcpy(live.last_input, frame.input, sizeof live.last_input);
    }
    static void on_render(State& live, NoShared&, FrameContext& frame) {
        log(kMsgRender, frame);
        uint32_t* t = frame.target;
        for (int32_t y = 0; y < kFrameHeight; ++y)
            for (int32_t x = 0; x < kFrameWidth; ++x)
                t[size_t(y) * kFrameWidth + x] = probe_pixel(Id, live.ticks, x, y);
    }
};

template <int Id>
inline constexpr EffectEntry kProbeEntry = effect_entry<Probe<Id>>();

// Clears the call log and every probe's load count.
inline void reset_probes() {
    probe_log().clear();
    Probe<1>::loads = Probe<2>::loads = Probe<3>::loads = Probe<4>::loads = 0;
}

// The saved state block of a deck, read as a probe state.
inline ProbeState deck_state(const Engine& engine, int deck) {
    ProbeState s;
    const auto& saved = engine.mixer.decks[size_t(deck)].saved;
    if (saved.size() != sizeof(ProbeBlock)) return s;
    ProbeBlock b;
    std::memcpy(&b, saved.data(), sizeof b);
    s.id = b.id;
    s.ticks = b.ticks;
    s.resets = b.resets;
    s.inputs = b.inputs;
    std::memcpy(&s.last_input, b.last_input, sizeof s.last_input);
    return s;
}

// Effect table for tests: probe_a, probe_b, a disabled probe_off, and a second
// probe_a row (never chosen: the first match wins).
inline std::vector<EffectRow> probe_table() {
    return {
        {&kProbeEntry<1>, "probe_a", 1},
        {&kProbeEntry<2>, "probe_b", 1},
        {&kProbeEntry<3>, "probe_off", 0},
        {&kProbeEntry<4>, "probe_a", 1},
    };
}

// Loads the probe table into `engine` as a show does, with no pack behind it
// (the colour table and fader maps fail to load; the load status is cleared).
inline void load_probe_table(Engine& engine) {
    engine.mixer.effects = probe_table();
    load_effects(engine.mixer, effect_load_context(engine), mixer_frames(engine));
    engine.status = LoadStatus{};
}

}  // namespace quild::testing
