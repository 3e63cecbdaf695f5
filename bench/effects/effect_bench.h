// Set-up shared by the effect benchmarks: a key press to send, and the frame
// loop that keeps each rendered frame alive. Effects are loaded with
// test::EffectRig from generated packs (effects/effect_pack.h and the member
// lists next to it).
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "effects/effect_pack.h"
#include "effects/effects.h"
#include "show/engine.h"

namespace quild::bench {

// A key-down record for message 3.
inline InputRecord key_down(char key) {
    InputRecord in;
    in.kind = kInputKeyDown;
    in.key = key;
    return in;
}

// Runs `frame` once per iteration and keeps the centre pixel it drew alive.
template <typename Frame>
void run_frames(benchmark::State& state, const Engine& engine, Frame&& frame) {
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(engine.render_target[size_t(240) * kFrameWidth + 320]);
    }
}

// One render of the rig's effect per iteration.
inline void render_frames(benchmark::State& state, test::EffectRig& rig) {
    run_frames(state, rig.engine, [&] { rig.call(kMsgRender); });
}

// One advance by `ticks`, then one render of the rig's effect.
inline void advance_then_render(test::EffectRig& rig, uint8_t ticks) {
    rig.call(kMsgAdvance, ticks);
    rig.call(kMsgRender);
}

}  // namespace quild::bench
