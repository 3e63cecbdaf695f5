/*
 * Turns a session snapshot into show time, counted from the play start's bar or from a bar chosen
 * on joining.
 */
#include "sync/link_position.h"

#include <cmath>

namespace quild::sync {

double start_beat(double play_beat, double tempo) {
    const double off_bar_ms = std::fabs(bar_difference(play_beat, 0.0)) * 60000.0 / tempo;
    // At 120 BPM a start at beat 8.005 is 2.5 ms off its bar and stays; one at 8.5 counts from
    // beat 12.
    return off_bar_ms <= kOnBarMs ? play_beat : bar_at_or_after(play_beat);
}

LinkPosition link_position(const LinkGrid& grid, const LinkSnapshot& s,
                           std::optional<double>& join_bar) {
    LinkPosition position;
    double from = 0.0;
    if (s.play_state_known) {
        join_bar.reset();
        from = start_beat(s.play_beat, s.tempo);
    } else {
        if (!join_bar) join_bar = bar_at_or_after(s.beat);
        from = *join_bar;
        position.from_join = true;
    }
    position.ms = ms_of_beats(grid, s.beat - from);
    return position;
}

}  // namespace quild::sync
