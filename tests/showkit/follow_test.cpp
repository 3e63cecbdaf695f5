// Following a time source on the default show: while the source is not
// trusted the show stands; a jump of the source moves the show exactly, so
// that every frame from there is the frame the reference run from the start
// presents at the same show time.
#include <gtest/gtest.h>

#include <map>

#include "showkit/reference_run.h"
#include "sync/time_source.h"

namespace quild {
namespace {

using testing::reference_run;
using testing::ShowResult;

// A source that runs with the show from its first reading, LOCKING for the
// first `locking_reads` readings, and jumps `jump_ms` ahead at reading
// `jump_read` (reported once).
class ScriptedSource final : public sync::TimeSource {
  public:
    ScriptedSource(const Engine& engine, int32_t locking_reads, int32_t jump_read, int32_t jump_ms)
        : engine_(engine),
          locking_reads_(locking_reads),
          jump_read_(jump_read),
          jump_ms_(jump_ms) {}
    const char* name() const override { return "scripted"; }
    sync::SourceReading read(int64_t) override {
        sync::SourceReading r;
        // The source's time for the frame after the one presented last.
        if (reads_ == 0) base_ms_ = engine_.clock.show_time + 1000 / testing::kReferenceFps;
        r.state = reads_ < locking_reads_ ? sync::SyncState::Locking : sync::SyncState::Locked;
        if (reads_ == jump_read_) {
            base_ms_ += jump_ms_;
            r.jumped = true;
        }
        const int32_t running = reads_ < locking_reads_ ? 0 : reads_ - locking_reads_;
        r.time_ms = base_ms_ + double(running) * (1000 / testing::kReferenceFps);
        ++reads_;
        return r;
    }

  private:
    const Engine& engine_;
    int32_t locking_reads_, jump_read_, jump_ms_;
    int32_t reads_ = 0;
    double base_ms_ = 0;
};

TEST(Follow, StandsWhileLockingAndJumpsToTheFramesOfARunFromTheStart) {
    const ShowResult& reference = reference_run().run;
    ASSERT_EQ(reference_run().run.status, 0) << "showkit failed or is not built";
    std::map<int32_t, uint64_t> reference_at;
    for (size_t i = 1; i < reference.hashes.size(); ++i)
        reference_at[reference.show_times[i]] = reference.hashes[i];

    // The frame a run with a source presents; the source needs the engine.
    auto engine = std::make_unique<Engine>();
    engine->pack.path = reference_run().dir + "/quild.dat";
    testing::TimedHashSink sink(engine.get());
    platform::HeadlessOptions headless;
    headless.fps = testing::kReferenceFps;
    headless.sink = &sink;
    platform::HeadlessPlatform platform(headless);
    constexpr int32_t kLocking = 30, kJumpRead = 80, kJumpMs = 25'000;
    ScriptedSource source(*engine, kLocking, kJumpRead, kJumpMs);
    ShowOptions options;
    options.soundtrack = reference_run().dir + "/none.mp3";
    options.sync_source = &source;
    options.max_frames = 1 + 200;
    ASSERT_EQ(run_show(*engine, platform, options), 0);

    const std::vector<int32_t>& times = sink.show_times;
    ASSERT_GE(times.size(), 200u);
    // Frame 1 is the first timeline frame; the source is first read after
    // it and holds the show there while LOCKING.
    for (int32_t i = 2; i <= kLocking + 1; ++i) EXPECT_EQ(times[size_t(i)], times[1]) << i;
    EXPECT_GT(times[kLocking + 3], times[1]);
    size_t after_jump = 0;
    for (size_t i = 1; i < times.size(); ++i) {
        if (after_jump == 0 && times[i] >= times[1] + kJumpMs) after_jump = i;
    }
    ASSERT_NE(after_jump, 0u) << "the show never jumped";
    EXPECT_EQ(after_jump, size_t(kJumpRead) + 2) << "the jump lands on the next frame";
    for (size_t i = after_jump; i < times.size(); ++i) {
        ASSERT_EQ(reference_at.count(times[i]), 1u)
            << "show time " << times[i] << " is off the grid";
        ASSERT_EQ(sink.hashes[i], reference_at[times[i]]) << "frame at show time " << times[i];
    }
}

}  // namespace
}  // namespace quild
