// Where the show stands in a Link session: the rules a follower counts by.
//
// The show counts the beats since the session started playing, at
// --link-bpm, so a session played faster runs the show faster. The play start
// is the session's, which every peer with start/stop sync agrees on. A Link
// peer that starts playing begins its count at the first bar at or after it
// (Ableton's example peers ask for beat 0 there), so that bar is the show's
// 0; a play start on a bar line, as a leading quild announces it, is its own
// bar. Peers agree on where the bars fall, so every follower, however late it
// joins, reads the same show time.
//
// While the play state is unknown (no peer offers start/stop sync, or none
// has played since this quild started) there is no start to agree on: the
// show counts from the first bar at or after the moment this follower joined.
#pragma once

#include <optional>

#include "sync/link_grid.h"
#include "sync/link_snapshot.h"

namespace quild::sync {

// A play start this close to a bar line is on it.
inline constexpr double kOnBarMs = 5.0;

struct LinkPosition {
    double ms = 0.0;         // show time; negative while the start is still ahead
    bool from_join = false;  // the play state is unknown: counted from the bar after joining
};

// The beat the count starts at, for a session that started playing at
// `play_beat` at `tempo`.
double start_beat(double play_beat, double tempo);

// The show time the session stands for in `s`, which has peers and plays or
// has an unknown play state. `join_bar` is the bar counted from while the
// play state is unknown: chosen at the first reading that needs it and kept
// until the caller forgets it; a known play state forgets it.
LinkPosition link_position(const LinkGrid& grid, const LinkSnapshot& s,
                           std::optional<double>& join_bar);

}  // namespace quild::sync
