// Leading a Link session: what this quild's show asks of the session each
// frame. The show position defines the phase, so when the session's phase
// or tempo is off the show, the leader forces its beat onto the session
// (Link's forceBeatAtTime, meant for bridging an external clock). It also
// drives the play state, and announces it again about once a second and
// whenever a peer joins, because a peer that joins late is not told the play
// state otherwise.
#pragma once

#include <cstdint>

#include "sync/link_grid.h"
#include "sync/link_snapshot.h"

namespace quild::sync {

struct LinkLeadRules {
    double tolerance_ms = 1.5;      // a phase this close to the show is left alone
    int64_t announce_us = 1000000;  // the play state goes out again this often
};

struct LinkLeadStep {
    bool set_tempo = false;   // the session's tempo is not --link-bpm
    bool force_beat = false;  // the show's beat goes onto the session
    bool announce = false;    // the play state goes out
    double error_ms = 0.0;    // the session's show time minus the show's
};

struct LinkLeadMemory {
    int64_t announced_us = -1;  // when the play state last went out; -1: never
    int32_t peers = 0;
};

// What to commit with the show at `show_ms` (playing or not) and the session
// read as `snapshot`. Updates `memory` as if the step is committed.
LinkLeadStep lead_step(const LinkLeadRules& rules, const LinkGrid& grid,
                       const LinkSnapshot& snapshot, double show_ms, bool playing,
                       LinkLeadMemory& memory);

}  // namespace quild::sync
