// The following rules, one frame at a time.
#include "sync/chaser.h"

#include <gtest/gtest.h>

namespace quild::sync {
namespace {

// Builds a reading with only the fields the chaser uses here; by default it is at normal speed
// with no discontinuity.
SourceReading at(SyncState state, double time_ms, double speed = 1.0, bool jumped = false) {
    SourceReading r;
    r.state = state;
    r.time_ms = time_ms;
    r.speed = speed;
    r.jumped = jumped;
    return r;
}

TEST(Chaser, EachStateAndErrorGetsItsMove) {
    struct Case {
        const char* what;
        SourceReading reading;
        double show_ms;
        ChaseMove move;
        double rate;    // expected rate (Run and Seek)
        double target;  // expected target (Seek)
    };
    // With 40 ms frames the table puts the seek threshold between 79 and 81 ms of error. Below it
    // the rate is trimmed by the error over 1000 (5 ms behind gives 1.005), capped at 1.005.
    ChaseRules rules;
    rules.frame_ms = 40.0;
    const Case cases[] = {
        {"stopped waits", at(SyncState::Stopped, 0), 1000, ChaseMove::Wait, 1.0, 0},
        {"locking waits", at(SyncState::Locking, 5000), 1000, ChaseMove::Wait, 1.0, 0},
        {"hold waits", at(SyncState::Hold, 5000, 0.0), 1000, ChaseMove::Wait, 1.0, 0},
        {"a locate in hold seeks, then stands", at(SyncState::Hold, 5000, 0.0, true), 1000,
         ChaseMove::Seek, 0.0, 5000},
        {"in step runs at 1", at(SyncState::Locked, 1000), 1000, ChaseMove::Run, 1.0, 0},
        {"5 ms behind: 0.5 % fast", at(SyncState::Locked, 1005), 1000, ChaseMove::Run, 1.005, 0},
        {"2 ms ahead: 0.2 % slow", at(SyncState::Locked, 998), 1000, ChaseMove::Run, 0.998, 0},
        {"19 ms behind: capped", at(SyncState::Locked, 1019), 1000, ChaseMove::Run, 1.005, 0},
        {"79 ms behind: capped", at(SyncState::Locked, 1079), 1000, ChaseMove::Run, 1.005, 0},
        {"81 ms behind: seek", at(SyncState::Locked, 1081), 1000, ChaseMove::Seek, 1.0, 1081},
        {"81 ms ahead: seek", at(SyncState::Locked, 919), 1000, ChaseMove::Seek, 1.0, 919},
        {"a jump seeks even close", at(SyncState::Locked, 1010, 1.0, true), 1000, ChaseMove::Seek,
         1.0, 1010},
        {"source at 1.1: runs at 1.1", at(SyncState::Locked, 1000, 1.1), 1000, ChaseMove::Run, 1.1,
         0},
        {"freewheel: last speed, no trim", at(SyncState::Freewheel, 1030, 0.95), 1000,
         ChaseMove::Run, 0.95, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChaseStep step = chase(rules, c.reading, c.show_ms);
        EXPECT_EQ(step.move, c.move);
        // For Wait only the move is defined, so the rate is checked only for Run and Seek.
        if (c.move != ChaseMove::Wait) {
            EXPECT_NEAR(step.rate, c.rate, 1e-9);
        }
        if (c.move == ChaseMove::Seek) {
            EXPECT_DOUBLE_EQ(step.target_ms, c.target);
        }
    }
}

// An offset of minus one hour moves a source reading of 3605000 ms onto the show's 5000 ms, so the
// error is zero and the chaser runs.
TEST(Chaser, OffsetShiftsTheSource) {
    ChaseRules rules;
    rules.offset_ms = -3600000.0;  // a show that starts at 01:00:00:00
    const ChaseStep step = chase(rules, at(SyncState::Locked, 3600000.0 + 5000.0), 5000.0);
    EXPECT_EQ(step.move, ChaseMove::Run);
    EXPECT_NEAR(step.error_ms, 0.0, 1e-9);
}

// A show that starts 10 ms behind a steady source closes the gap by running
// fast and never moves by more than the trim allows.
TEST(Chaser, SmallErrorIsAbsorbedWithoutAJump) {
    ChaseRules rules;
    double show = 0.0;
    double source = 10.0;
    // Each frame is 10 ms. Since the rate never exceeds 1.005, the show gains at most 0.05 ms per
    // frame, so closing 10 ms takes at least 200 frames. The loop runs 600 frames so the gap can
    // decay to under 0.1 ms.
    for (int frame = 0; frame < 600; ++frame) {
        const ChaseStep step = chase(rules, at(SyncState::Locked, source), show);
        ASSERT_EQ(step.move, ChaseMove::Run);
        ASSERT_LE(step.rate, 1.005 + 1e-12);
        // The show advances by the frame's length times the trimmed rate, as a frame clock would.
        show += 10.0 * step.rate;
        source += 10.0;
    }
    EXPECT_NEAR(source - show, 0.0, 0.1);
}

}  // namespace
}  // namespace quild::sync
