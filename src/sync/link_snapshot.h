// What one quild reads from its Link session at a moment: the plain data the
// follower's tracker and the leader's rules work on, so both can be tested
// without a network.
#pragma once

#include <cstdint>

namespace quild::sync {

struct LinkSnapshot {
    int64_t now_us = 0;  // local time of the reading (CLOCK_MONOTONIC microseconds)
    int32_t peers = 0;   // other peers in the session
    bool playing = false;
    // The local time the play state was last set for: a leader re-announces
    // its play state about once a second, so this moving on is its heartbeat.
    int64_t play_stamp_us = 0;
    double phase = 0.0;  // beats within the quantum at `now_us`
    double tempo = 120.0;
};

}  // namespace quild::sync
