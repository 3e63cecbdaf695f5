// Exact seeking, --end and --loop on the default show: every frame presented
// after a seek, and every frame of a second loop cycle, is the frame the
// reference run from the start presents at the same show time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "showkit/reference_run.h"

namespace quild {
namespace {

using testing::reference_run;
using testing::ShowResult;

// Index of the reference's first timeline frame at or after `t`.
size_t first_frame_at(const ShowResult& reference, int32_t t) {
    for (size_t i = 1; i < reference.show_times.size(); ++i)
        if (reference.show_times[i] >= t) return i;
    return reference.show_times.size();
}

// The run's timeline frames from `first` on against the reference's from `from`.
void expect_frames(const ShowResult& run, size_t first, const ShowResult& reference, size_t from,
                   size_t count, const std::string& label) {
    ASSERT_GE(run.hashes.size(), first + count) << label;
    ASSERT_GE(reference.hashes.size(), from + count) << label;
    for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(run.show_times[first + i], reference.show_times[from + i])
            << label << ": frame " << i << " after the seek";
        ASSERT_EQ(run.hashes[first + i], reference.hashes[from + i])
            << label << ": frame " << i << " (show time " << run.show_times[first + i] << ")";
    }
}

class SeekTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(reference_run().run.status, 0) << "showkit failed or is not built";
        char pattern[] = "/tmp/seek_store_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        store_ = made;
    }
    void TearDown() override { std::filesystem::remove_all(store_); }
    std::string store_;
};

// In score order: right after a deck swap, in the middle of the map transition
// off the frame grid, between key events under luma_key, during the credits,
// while the ring replays transitions over wild, after a fader-map inversion.
// The first seek replays from the start and leaves snapshots in the store;
// each later one starts from a stored snapshot in a fresh engine.
TEST_F(SeekTest, StartTimesPresentTheFramesOfARunFromTheStart) {
    const ShowResult& reference = reference_run().run;
    for (int32_t target : {16'005, 40'123, 63'500, 112'000, 150'010, 172'000}) {
        ShowOptions options;
        options.start_time = target;
        options.max_frames = 1 + 150;
        options.seek_store = store_;
        const ShowResult run = testing::run_default_show(reference_run().dir, options);
        ASSERT_EQ(run.status, 0) << target;
        const std::string label = "--start " + std::to_string(target);
        expect_frames(run, 1, reference, first_frame_at(reference, target), 150, label);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_FALSE(std::filesystem::is_empty(store_));
}

TEST_F(SeekTest, EndTimeEndsTheRunAfterItsFrame) {
    ShowOptions options;
    options.start_time = 20'000;
    options.stop_time = 21'000;
    options.seek_store = store_;
    const ShowResult run = testing::run_default_show(reference_run().dir, options);
    ASSERT_EQ(run.status, 0);
    // The splash, then 20.00 s to 21.00 s inclusive.
    ASSERT_EQ(run.hashes.size(), 1u + 51u);
    const ShowResult& reference = reference_run().run;
    expect_frames(run, 1, reference, first_frame_at(reference, 20'000), 51, "20 s to 21 s");

    // The snapshots that run left belong to the show, not to its end time.
    ShowOptions later;
    later.start_time = 20'500;
    later.max_frames = 1 + 100;
    later.seek_store = store_;
    const ShowResult on = testing::run_default_show(reference_run().dir, later);
    ASSERT_EQ(on.hashes.size(), 1u + 100u);
    expect_frames(on, 1, reference, first_frame_at(reference, 20'500), 100, "past the old end");
}

TEST_F(SeekTest, TimesOutsideTheShowAreRefused) {
    ShowOptions past_end;
    past_end.start_time = 200'000;
    EXPECT_EQ(testing::run_default_show(reference_run().dir, past_end).status, 1);
    ShowOptions end_before_start;
    end_before_start.start_time = 30'000;
    end_before_start.stop_time = 20'000;
    EXPECT_EQ(testing::run_default_show(reference_run().dir, end_before_start).status, 1);
}

// At 30 frames per second the frame times fall 33 and 34 ms apart; a seek
// keeps the run's own pattern.
TEST_F(SeekTest, UnevenFrameTimesStayOnTheRunsOwnClock) {
    ShowOptions whole;
    whole.stop_time = 12'000;
    const ShowResult reference = testing::run_default_show(reference_run().dir, whole, 30);
    ShowOptions seek = whole;
    seek.start_time = 7'505;
    const ShowResult run = testing::run_default_show(reference_run().dir, seek, 30);
    ASSERT_EQ(run.status, 0);
    const size_t from = first_frame_at(reference, 7'505);
    expect_frames(run, 1, reference, from, reference.hashes.size() - from, "30 fps");
}

// The loop starts from the score's "start" entry although the run began at
// --start, and after a whole show every effect has left state behind: the
// second cycle still presents the frames of a fresh run.
TEST_F(SeekTest, LoopPlaysTheShowAgainAsFresh) {
    const ShowResult& reference = reference_run().run;
    const size_t tail = reference.hashes.size() - first_frame_at(reference, 150'000);
    const size_t cycle = reference.hashes.size() - 1;
    ShowOptions options;
    options.start_time = 150'000;
    options.loop = true;
    options.max_frames = 1 + tail + cycle + 10;
    const ShowResult run = testing::run_default_show(reference_run().dir, options);
    ASSERT_EQ(run.status, 0);
    expect_frames(run, 1 + tail, reference, 1, cycle, "second cycle");
    expect_frames(run, 1 + tail + cycle, reference, 1, 10, "third cycle");
}

}  // namespace
}  // namespace quild
