// What one quild reads from its Link session at a moment: the plain data the
// follower's rules and the leader's rules work on, so both can be tested
// without a network.
//
// Beats are read at quantum 4 (link_grid.h): a multiple of 4 is a bar line
// of the session. Their count is this peer's own; differences of beats and
// places within the bar are what every peer agrees on.
#pragma once

#include <cstdint>

namespace quild::sync {

struct LinkSnapshot {
    int64_t now_us = 0;  // local time of the reading (CLOCK_MONOTONIC microseconds)
    int32_t peers = 0;   // other peers in the session
    // A peer with start/stop sync has told this one the session's play state
    // since it started. Until then the state is unknown: no peer offers
    // start/stop sync, or none has played yet.
    bool play_state_known = false;
    bool playing = false;
    double beat = 0.0;       // the session's beat at `now_us`
    double play_beat = 0.0;  // the beat at the session's play start (or stop)
    double tempo = 120.0;
};

}  // namespace quild::sync
