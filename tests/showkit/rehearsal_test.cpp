// Rehearsal keys on the default show: jumps forward and back and a looped
// section all present, frame for frame, what a run from the start presents at
// the same show times. The headless platform stands in for a window whose
// clock is real (the seek then runs on its own 10 ms grid, as in a window).
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/headless/headless_platform.h"
#include "showkit/reference_run.h"
#include "support/key_message.h"

namespace quild {
namespace {

TEST(Rehearsal, JumpsAndLoopsPresentTheFramesOfARunFromTheStart) {
    const testing::ReferenceRun& shared = testing::reference_run();
    ASSERT_EQ(shared.run.status, 0) << "showkit failed or is not built";
    ShowOptions whole;
    whole.stop_time = 40'000;
    const testing::ShowResult reference = testing::run_default_show(shared.dir, whole, 100);
    std::map<int32_t, uint64_t> at;
    for (size_t i = 1; i < reference.hashes.size(); ++i)
        at[reference.show_times[i]] = reference.hashes[i];

    auto engine = std::make_unique<Engine>();
    engine->pack.path = shared.dir + "/quild.dat";
    testing::TimedHashSink sink(engine.get());
    platform::HeadlessOptions headless;
    headless.fps = 100;
    headless.sink = &sink;
    headless.hide_virtual_clock = true;
    platform::HeadlessPlatform platform(headless);
    // Timer n is frame n - 3 (the splash and the message after it come first).
    platform.inject(test::key_down(platform::kKeyRight), 300);  // about 3 s -> 13 s
    platform.inject(test::key_down(platform::kKeyLeft, platform::kModShift), 500);  // -> the start
    platform.inject(test::key_down(platform::kKeyRight), 700);                      // -> about 12 s
    platform.inject(test::key_down(platform::kKeyLeft), 900);                       // -> about 4 s
    platform.inject(test::key_down(platform::kKeyLeftBracket), 1000);   // loop from about 5 s
    platform.inject(test::key_down(platform::kKeyRightBracket), 1080);  // to about 5.8 s
    ShowOptions options;
    options.soundtrack = shared.dir + "/none.mp3";
    options.stop_time = 40'000;
    options.rehearse = true;
    options.max_frames = 1400;
    ASSERT_EQ(run_show(*engine, platform, options), 0);

    size_t jumps = 0;
    size_t loops = 0;
    for (size_t i = 1; i < sink.hashes.size(); ++i) {
        const int32_t t = sink.show_times[i];
        const auto it = at.find(t);
        ASSERT_NE(it, at.end()) << "frame " << i << " at " << t << " ms is off the 10 ms grid";
        ASSERT_EQ(sink.hashes[i], it->second) << "frame " << i << " at " << t << " ms";
        if (i > 1 && t != sink.show_times[i - 1] + 10) {
            ++jumps;
            if (t < sink.show_times[i - 1] && t > 4'000) ++loops;
        }
    }
    EXPECT_EQ(jumps, 4u + loops);
    EXPECT_GE(loops, 3u);  // 320 frames after the second mark, 80 per pass
}

}  // namespace
}  // namespace quild
