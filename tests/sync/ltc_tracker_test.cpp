// The LTC tracker fed frames directly: locking, damaged frames, jumps, quiet.
#include "sync/ltc_tracker.h"

#include <gtest/gtest.h>

namespace quild::sync {
namespace {

constexpr int64_t kFrameUs = 40000;  // 25 fps

// Frame `n` of a 25 fps run starting at label `first`, heard from `at_us`.
LtcFrame frame_of(int64_t first, int64_t n, int64_t at_us) {
    LtcFrame f;
    f.tc = timecode_of(first + n, TimecodeRate::Fps25);
    f.start_us = at_us + n * kFrameUs;
    f.end_us = f.start_us + kFrameUs;
    return f;
}

TEST(LtcTracker, LocksOnTheFourthFrameAndReportsTheFramesEnd) {
    LtcTracker tracker;
    EXPECT_EQ(tracker.read(0).state, SyncState::Stopped);
    // Labels 20..: the rate shows itself at the wrap after label 24.
    for (int n = 0; n < 4; ++n) {
        const LtcFrame f = frame_of(20, n, 0);
        tracker.frame(f);
        const SourceReading r = tracker.read(f.end_us);
        EXPECT_EQ(r.state, n < 3 ? SyncState::Locking : SyncState::Locked) << n;
        // The label's start plus one frame, at the moment the frame ends.
        EXPECT_NEAR(r.time_ms, (20 + n + 1) * 40.0, 0.01);
    }
}

TEST(LtcTracker, OneDamagedFrameMovesNothingTwoAgreeingFramesJump) {
    LtcTracker tracker;
    int n = 0;
    for (; n < 10; ++n) tracker.frame(frame_of(0, n, 0));
    ASSERT_EQ(tracker.read(n * kFrameUs).state, SyncState::Locked);
    // A stray label, then the run goes on: no jump.
    LtcFrame stray = frame_of(5000, n, 0);
    tracker.frame(stray);
    SourceReading r = tracker.read(stray.end_us);
    EXPECT_FALSE(r.jumped);
    EXPECT_NEAR(r.time_ms, (n + 1) * 40.0, 0.5);
    ++n;
    tracker.frame(frame_of(0, n, 0));
    r = tracker.read((n + 1) * kFrameUs);
    EXPECT_FALSE(r.jumped);
    EXPECT_NEAR(r.time_ms, (n + 1) * 40.0, 0.5);
    // Two frames in a row elsewhere: a jump, reported once.
    ++n;
    tracker.frame(frame_of(9000 - n, n, 0));
    EXPECT_FALSE(tracker.read((n + 1) * kFrameUs).jumped);
    ++n;
    tracker.frame(frame_of(9000 - n + 1, n, 0));
    r = tracker.read((n + 1) * kFrameUs);
    EXPECT_TRUE(r.jumped);
    EXPECT_EQ(r.state, SyncState::Locked);
    EXPECT_NEAR(r.time_ms, (9001 + 1) * 40.0, 0.5);
    EXPECT_FALSE(tracker.read((n + 1) * kFrameUs).jumped);
}

TEST(LtcTracker, QuietSourceFreewheelsThenHolds) {
    LtcTrackerRules rules;
    rules.freewheel_us = 500000;
    LtcTracker tracker(rules);
    for (int n = 0; n < 30; ++n) tracker.frame(frame_of(0, n, 0));
    const int64_t last_end = 30 * kFrameUs;
    struct Step {
        int64_t after_us;
        SyncState state;
    };
    // Two frames missing (2.5 frame lengths of quiet), then the freewheel time.
    const Step steps[] = {
        {kFrameUs * 2, SyncState::Locked},
        {kFrameUs * 2 + kFrameUs / 2 + 1, SyncState::Freewheel},
        {kFrameUs * 2 + kFrameUs / 2 + 500000, SyncState::Freewheel},
        {kFrameUs * 2 + kFrameUs / 2 + 500001, SyncState::Hold},
    };
    for (const Step& s : steps) {
        const SourceReading r = tracker.read(last_end + s.after_us);
        EXPECT_EQ(r.state, s.state) << s.after_us;
        if (s.state == SyncState::Freewheel) {
            EXPECT_NEAR(r.time_ms, 30 * 40.0 + s.after_us / 1000.0, 0.5);
        }
    }
    // HOLD stands where the freewheel ended.
    const double held = tracker.read(last_end + 2000000).time_ms;
    EXPECT_NEAR(held, 30 * 40.0 + 100.0 + 500.0, 0.5);
    // The run resumes where it would have been: LOCKING again, then LOCKED.
    tracker.frame(frame_of(0, 80, 0));
    EXPECT_EQ(tracker.read(81 * kFrameUs).state, SyncState::Locking);
}

}  // namespace
}  // namespace quild::sync
