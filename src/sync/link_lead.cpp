/*
 * Decides whether the leader sets the session's tempo, forces its beat or announces the play
 * state, from the session's errors against the show.
 */
#include "sync/link_lead.h"

#include <cmath>

namespace quild::sync {

LinkLeadStep lead_step(const LinkLeadRules& rules, const LinkGrid& grid,
                       const LinkSnapshot& snapshot, double show_ms, bool playing,
                       LinkLeadMemory& memory) {
    LinkLeadStep step;
    const double bar_error_ms =
        ms_of_beats(grid, bar_difference(snapshot.beat, beats_of_ms(grid, show_ms)));
    // At 120 BPM, 10 beats since the play start with the show at 4900 ms gives an error of 100 ms.
    const double start_error_ms = ms_of_beats(grid, snapshot.beat - snapshot.play_beat) - show_ms;
    step.error_ms = snapshot.playing ? start_error_ms : bar_error_ms;
    step.set_tempo = std::fabs(snapshot.tempo - grid.bpm) > 1e-6;
    step.force_beat = step.set_tempo || std::fabs(bar_error_ms) > rules.tolerance_ms;
    // A forced beat or tempo moves the session's play start with it: it goes out again.
    const bool start_off =
        snapshot.playing != playing ||
        (playing && (step.force_beat || std::fabs(start_error_ms) > rules.tolerance_ms));
    // A peer count that grew also announces, so a joining peer learns the play state.
    step.announce = !memory.announced || start_off || snapshot.peers > memory.peers;
    memory.announced = memory.announced || step.announce;
    memory.peers = snapshot.peers;
    return step;
}

}  // namespace quild::sync
