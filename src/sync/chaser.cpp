#include "sync/chaser.h"

#include <algorithm>
#include <cmath>

namespace quild::sync {

ChaseStep chase(const ChaseRules& rules, const SourceReading& reading, double show_ms) {
    ChaseStep step;
    switch (reading.state) {
        case SyncState::Hold:
            // A source that locates and then stands (a MIDI timecode Full
            // Frame): the show moves there and stands too.
            if (reading.jumped) {
                step.move = ChaseMove::Seek;
                step.target_ms = reading.time_ms + rules.offset_ms;
                step.rate = 0.0;
            }
            return step;
        case SyncState::Stopped:
        case SyncState::Locking:
            return step;
        case SyncState::Freewheel:
            // The source is quiet: run on at its last speed, without trimming
            // towards a time nobody confirms.
            step.move = ChaseMove::Run;
            step.rate = reading.speed;
            return step;
        case SyncState::Locked:
            break;
    }
    const double target = reading.time_ms + rules.offset_ms;
    step.error_ms = target - show_ms;
    step.rate = reading.speed;
    if (reading.jumped || std::fabs(step.error_ms) > rules.seek_frames * rules.frame_ms) {
        step.move = ChaseMove::Seek;
        step.target_ms = target;
        step.error_ms = 0.0;
        return step;
    }
    // Proportional trim, capped: an error under half a frame is gone within
    // about `absorb_ms`; a larger one closes at the capped rate.
    const double trim =
        std::clamp(step.error_ms / rules.absorb_ms, -rules.max_trim, rules.max_trim);
    step.move = ChaseMove::Run;
    step.rate = reading.speed * (1.0 + trim);
    return step;
}

}  // namespace quild::sync
