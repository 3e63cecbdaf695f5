// Judging a timecode follower against the source's true time.
//
// `LockCheck` holds the promise every follower keeps: whenever it reads
// LOCKED it is within one frame of the truth, except for a short settling
// time after the source moved discontinuously (a follower hears a jump only
// when the frames after it arrive). `FollowedShow` moves a show after the
// readings by the chaser's rules, as the frame clock does, on a virtual clock.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "sync/chaser.h"
#include "sync/time_source.h"

namespace quild::test {

struct LockCheck {
    double settle_ms = 0.0;  // how long after a discontinuity the follower may lag
    int64_t settled_us = std::numeric_limits<int64_t>::min();
    double worst_frames = 0.0;  // the largest error while LOCKED and settled
    int32_t locked_readings = 0;

    // The source moved discontinuously at `at_us`.
    void discontinuity(int64_t at_us) { settled_us = at_us + int64_t(settle_ms * 1000.0); }
    // A reading at `now_us` against the truth (negative: the source is
    // silent or unknown there) and the source's frame; false when the
    // follower claims LOCKED while more than a frame off.
    bool check(const sync::SourceReading& reading, int64_t now_us, double truth_ms,
               double frame_ms) {
        if (reading.state != sync::SyncState::Locked || truth_ms < 0 || now_us < settled_us)
            return true;
        ++locked_readings;
        const double error = std::fabs(reading.time_ms - truth_ms) / frame_ms;
        worst_frames = std::max(worst_frames, error);
        return error <= 1.0;
    }
};

struct FollowedShow {
    double show_ms = 0.0;
    int32_t seeks = 0;

    // One frame `step_ms` after the one before, with the source read as
    // `reading`: the clock ran on meanwhile, and the step moves it back
    // (wait), trims it (run) or moves it to the source (seek).
    void step(const sync::SourceReading& reading, double frame_ms, double step_ms) {
        sync::ChaseRules rules;
        rules.frame_ms = frame_ms;
        const sync::ChaseStep s = sync::chase(rules, reading, show_ms + step_ms);
        if (s.move == sync::ChaseMove::Run) show_ms += step_ms * s.rate;
        if (s.move == sync::ChaseMove::Seek) {
            show_ms = s.target_ms;
            ++seeks;
        }
    }
};

}  // namespace quild::test
