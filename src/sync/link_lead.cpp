#include "sync/link_lead.h"

#include <cmath>

namespace quild::sync {

LinkLeadStep lead_step(const LinkLeadRules& rules, const LinkGrid& grid,
                       const LinkSnapshot& snapshot, double show_ms, bool playing,
                       LinkLeadMemory& memory) {
    LinkLeadStep step;
    step.error_ms = cycle_difference_ms(grid, ms_of_beats(grid, snapshot.phase), show_ms);
    step.set_tempo = std::fabs(snapshot.tempo - grid.bpm) > 1e-6;
    step.force_beat = step.set_tempo || std::fabs(step.error_ms) > rules.tolerance_ms;
    step.announce = memory.announced_us < 0 || playing != snapshot.playing ||
                    snapshot.now_us - memory.announced_us >= rules.announce_us ||
                    snapshot.peers > memory.peers;
    if (step.announce) memory.announced_us = snapshot.now_us;
    memory.peers = snapshot.peers;
    return step;
}

}  // namespace quild::sync
