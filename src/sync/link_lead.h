// Leading a Link session: what this quild's show asks of the session each
// frame, by the rules its followers count by (link_position.h).
//
// The session plays at --link-bpm, from a play start at "now minus the show
// position", with its bars on the show's grid: beat 0 of the show on a bar
// line. When the session's tempo, its place within the bar or its play start
// is off the show, the leader puts it right: it sets the tempo, forces its
// beat onto the session (Link's forceBeatAtTime, meant for bridging an
// external clock) and announces the play start again. Rehearsal jumps, loops
// and --start are such moves. It also announces the play state whenever a
// peer joins: Link tells a peer that joins a playing session nothing about
// its play state until it changes.
#pragma once

#include <cstdint>

#include "sync/link_grid.h"
#include "sync/link_snapshot.h"

namespace quild::sync {

struct LinkLeadRules {
    double tolerance_ms = 1.5;  // a session this close to the show is left alone
};

struct LinkLeadStep {
    bool set_tempo = false;   // the session's tempo is not --link-bpm
    bool force_beat = false;  // the show's beat goes onto the session
    bool announce = false;    // the play state (and start) goes out
    double error_ms = 0.0;    // the session's show time minus the show's
};

struct LinkLeadMemory {
    bool announced = false;  // the play state went out at least once
    int32_t peers = 0;
};

// What to commit with the show at `show_ms` (playing or not) and the session
// read as `snapshot`. Updates `memory` as if the step is committed.
LinkLeadStep lead_step(const LinkLeadRules& rules, const LinkGrid& grid,
                       const LinkSnapshot& snapshot, double show_ms, bool playing,
                       LinkLeadMemory& memory);

}  // namespace quild::sync
