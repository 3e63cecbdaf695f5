// Timecode labels and milliseconds at every rate, drop-frame's skipped labels.
#include "sync/timecode.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quild::sync {
namespace {

struct Label {
    TimecodeRate rate;
    Timecode tc;
    int64_t number;
    double ms;
};

const Label kLabels[] = {
    {TimecodeRate::Fps24, {0, 0, 1, 12}, 36, 1500.0},
    {TimecodeRate::Fps25, {1, 0, 0, 0}, 90000, 3600000.0},
    {TimecodeRate::Fps30, {0, 0, 2, 15}, 75, 2500.0},
    // Drop-frame: minute 1 starts on label 2; minute 10 keeps 0 and 1.
    {TimecodeRate::Fps2997Drop, {0, 0, 59, 29}, 1799, 1799 * 1001.0 / 30},
    {TimecodeRate::Fps2997Drop, {0, 1, 0, 2}, 1800, 1800 * 1001.0 / 30},
    {TimecodeRate::Fps2997Drop, {0, 10, 0, 0}, 17982, 17982 * 1001.0 / 30},
    // An hour of drop-frame labels is 3.6 ms short of an hour.
    {TimecodeRate::Fps2997Drop, {1, 0, 0, 0}, 107892, 107892 * 1001.0 / 30},
};

TEST(Timecode, LabelsNumbersAndMillisecondsAgree) {
    for (const Label& l : kLabels) {
        SCOPED_TRACE(l.number);
        EXPECT_EQ(frame_number(l.tc, l.rate), l.number);
        EXPECT_NEAR(timecode_ms(l.tc, l.rate), l.ms, 1e-6);
        const Timecode back = timecode_of(l.number, l.rate);
        EXPECT_EQ(std::memcmp(&back, &l.tc, sizeof back), 0);
    }
    EXPECT_NEAR(timecode_ms({1, 0, 0, 0}, TimecodeRate::Fps2997Drop), 3599996.4, 1e-6);
}

TEST(Timecode, DropFrameRoundTripsOverTwentyMinutes) {
    for (int64_t n = 0; n < 2 * 17982 + 100; ++n) {
        const Timecode tc = timecode_of(n, TimecodeRate::Fps2997Drop);
        ASSERT_EQ(frame_number(tc, TimecodeRate::Fps2997Drop), n);
        if (tc.seconds == 0 && tc.minutes % 10 != 0) {
            ASSERT_GE(tc.frames, 2) << n;
        }
        if (n > 0) {
            ASSERT_TRUE(follows(timecode_of(n - 1, TimecodeRate::Fps2997Drop), tc,
                                TimecodeRate::Fps2997Drop))
                << n;
        }
    }
}

// One frame on at the given rate only: a wrap counts at the rate that wraps
// there, and is a skip at every faster one.
TEST(Timecode, FollowsOnlyTheNextLabelAtTheRate) {
    constexpr TimecodeRate k24 = TimecodeRate::Fps24, k25 = TimecodeRate::Fps25,
                           kDf = TimecodeRate::Fps2997Drop, k30 = TimecodeRate::Fps30;
    struct Pair {
        Timecode a, b;
        TimecodeRate rate;
        bool next;
    };
    const Pair pairs[] = {
        {{0, 0, 0, 5}, {0, 0, 0, 6}, k24, true},
        {{0, 0, 0, 23}, {0, 0, 1, 0}, k24, true},    // 24 fps wrap
        {{0, 0, 0, 23}, {0, 0, 1, 0}, k25, false},   // frame 24 lost
        {{0, 0, 0, 23}, {0, 0, 1, 0}, k30, false},   // frames 24-29 skipped
        {{0, 0, 0, 23}, {0, 0, 0, 24}, k24, false},  // no label 24 at 24 fps
        {{0, 0, 0, 24}, {0, 0, 1, 0}, k25, true},
        {{0, 0, 0, 24}, {0, 0, 1, 0}, k30, false},
        {{0, 0, 0, 29}, {0, 0, 1, 0}, k30, true},
        {{0, 0, 59, 29}, {0, 1, 0, 2}, kDf, true},   // drop-frame minute
        {{0, 0, 59, 29}, {0, 1, 0, 0}, kDf, false},  // a label drop-frame skips
        {{0, 9, 59, 29}, {0, 10, 0, 0}, kDf, true},  // every tenth minute keeps it
        {{0, 0, 59, 29}, {0, 1, 0, 0}, k30, true},
        {{23, 59, 59, 24}, {0, 0, 0, 0}, k25, true},  // midnight
        {{0, 0, 0, 5}, {0, 0, 0, 7}, k25, false},     // a frame missing
        {{0, 0, 0, 5}, {0, 0, 0, 5}, k25, false},     // repeated
        {{0, 0, 0, 10}, {0, 0, 1, 0}, k25, false},    // a wrap too early
        {{0, 0, 0, 6}, {0, 0, 0, 5}, k25, false},     // backwards
        {{0, 0, 70, 6}, {0, 1, 10, 7}, k25, false},   // no second 70
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(follows(p.a, p.b, p.rate), p.next)
            << int(p.a.seconds) << ":" << int(p.a.frames) << " -> " << int(p.b.seconds) << ":"
            << int(p.b.frames) << " at " << frames_per_second(p.rate);
    }
    EXPECT_TRUE(wraps({0, 0, 0, 23}, {0, 0, 1, 0}));
    EXPECT_TRUE(wraps({23, 59, 59, 3}, {0, 0, 0, 0}));
    EXPECT_FALSE(wraps({0, 0, 0, 23}, {0, 0, 2, 0}));
    EXPECT_FALSE(wraps({0, 0, 0, 23}, {0, 0, 1, 1}));
}

}  // namespace
}  // namespace quild::sync
