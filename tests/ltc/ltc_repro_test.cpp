// Two recordings that once made LTC input lie, read through the file source
// on a virtual clock with a show following it by the chaser's rules:
//  - skip_23_to_00_30fps.wav: 30 fps from 00:00:01:00, and after label 23
//    straight on from 00:00:02:00 (16-bit, 48 kHz). Once read as a wrap at
//    24 fps, it ran the show 25 % fast while LOCKED.
//  - hot_float_25fps.wav: 25 fps from 00:00:00:00 in 32-bit float at 0.99
//    plus noise, a third of the samples just past full scale. Handed to
//    libltc unclipped they wrapped round into spikes and nothing decoded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sync/follow_check.h"
#include "sync/ltc/ltc_file_source.h"

namespace quild {
namespace {

using sync::SyncState;

constexpr int64_t kStartUs = 5000000;  // the local time of the first reading
constexpr int64_t kStepUs = 10000;     // a reading every 10 ms

std::string repro(const char* name) {
    return std::string(QUILD_SOURCE_DIR) + "/tests/ltc/data/" + name;
}

struct Reading {
    double at_ms;  // since the first sample
    sync::SourceReading reading;
    double show_ms;
};

// Reads `path` in real time on a virtual clock for `seconds`, with a show
// following it.
std::vector<Reading> follow_file(const std::string& path, double seconds) {
    sync::LtcFileSource source;
    std::string error;
    EXPECT_TRUE(source.open(path, {}, error)) << error;
    test::FollowedShow show;
    std::vector<Reading> readings;
    for (int64_t t = 0; t <= int64_t(seconds * 1e6); t += kStepUs) {
        const sync::SourceReading r = source.read(kStartUs + t);
        show.step(r, source.frame_ms(), kStepUs / 1000.0);
        readings.push_back({double(t) / 1000.0, r, show.show_ms});
    }
    return readings;
}

TEST(LtcRepro, ASkipFrom23To00IsFollowedAsAJump) {
    const std::vector<Reading> readings = follow_file(repro("skip_23_to_00_30fps.wav"), 2.8);
    // 30 fps from the first sample: 00:00:01:23 ends at 800 ms, and the
    // frames from 00:00:02:00 on follow without a gap.
    const auto truth = [](double at_ms) {
        return at_ms < 800.0 ? 1000.0 + at_ms : 2000.0 + (at_ms - 800.0);
    };
    constexpr double kFrame = 1000.0 / 30;
    test::LockCheck check;
    check.settle_ms = 3 * kFrame + 10;
    check.discontinuity(int64_t(800 * 1000));
    int32_t jumps_after = 0;
    double worst_show_after = 0;
    for (const Reading& r : readings) {
        if (r.at_ms >= 800 && r.reading.jumped) ++jumps_after;
        EXPECT_TRUE(check.check(r.reading, int64_t(r.at_ms * 1000), truth(r.at_ms), kFrame))
            << r.at_ms << " ms: " << r.reading.time_ms << " against " << truth(r.at_ms);
        if (r.at_ms >= 800 + 3 * kFrame + 10 && r.at_ms < 2700)
            worst_show_after = std::max(worst_show_after, std::fabs(r.show_ms - truth(r.at_ms)));
        if (r.at_ms > 1000 && r.at_ms < 2700) {
            EXPECT_EQ(r.reading.state, SyncState::Locked) << r.at_ms;
            EXPECT_NEAR(r.reading.speed, 1.0, 0.01) << r.at_ms;
        }
    }
    std::printf(
        "[ figures  ] jumps after the skip %d, worst show error after it %.1f ms, "
        "worst LOCKED error %.2f frames\n",
        jumps_after, worst_show_after, check.worst_frames);
    EXPECT_EQ(jumps_after, 1);
    EXPECT_LE(worst_show_after, kFrame);
}

TEST(LtcRepro, AHotFloatRecordingLocksWithinFiveFrames) {
    const std::vector<Reading> readings = follow_file(repro("hot_float_25fps.wav"), 3.0);
    double locked_at = -1;
    test::LockCheck check;
    for (const Reading& r : readings) {
        if (locked_at < 0 && r.reading.state == SyncState::Locked) locked_at = r.at_ms;
        // 25 fps from 00:00:00:00 at the first sample.
        EXPECT_TRUE(check.check(r.reading, int64_t(r.at_ms * 1000), r.at_ms, 40.0)) << r.at_ms;
    }
    std::printf("[ figures  ] LOCKED after %.0f ms, worst error %.2f frames over %d readings\n",
                locked_at, check.worst_frames, check.locked_readings);
    ASSERT_GE(locked_at, 0) << "never locked";
    EXPECT_LE(locked_at, 5 * 40 + kStepUs / 1000);
    EXPECT_GT(check.locked_readings, 150);  // the file lasts 2 s
}

}  // namespace
}  // namespace quild
