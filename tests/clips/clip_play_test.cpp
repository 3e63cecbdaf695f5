// Clips of every kind open with the index they should have, and play: each
// frame shows itself (its grey level), in order, backwards and in jumps, and
// a frame comes out the same bytes whichever way decoding reached it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "clips/clip_fixture.h"
#include "core/content_hash.h"
#include "support/scratch_dir.h"

namespace quild {
namespace {

struct Fixture {
    const char* file;
    int64_t frames;
    int64_t longest_gop;
    int32_t step;   // grey levels between frames
    int32_t slack;  // how far a decoded grey may lie from its level
};

const Fixture kGrey[] = {
    {"grey_h264.mp4", 100, 100, 2, 3}, {"grey_gop10.mkv", 100, 10, 2, 3},
    {"grey_vp9.webm", 100, 0, 2, 3},   {"grey_prores.mov", 100, 1, 2, 3},
    {"grey_mjpeg.avi", 100, 1, 2, 3},  {"grey_hap.mov", 25, 1, 8, 5},
};

media::ClipProbe probe_sequence_fixture() {
    std::vector<media::ClipBytes> pictures;
    for (int n = 1; n <= 25; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "grey_%04d.png", n);
        pictures.push_back({test::clip_path(name), 0, 0, nullptr});
    }
    return media::probe_sequence(pictures, "clip.grey_%04d.png");
}

uint64_t hash(const std::vector<uint32_t>& frame) {
    return content_hash(reinterpret_cast<const uint8_t*>(frame.data()), frame.size() * 4);
}

TEST(ClipProbe, EachCodecOpensWithItsFramesAndKeyframes) {
    for (const Fixture& f : kGrey) {
        SCOPED_TRACE(f.file);
        const media::ClipProbe probe = test::probe_fixture(f.file);
        ASSERT_TRUE(probe.media) << probe.reason;
        EXPECT_EQ(probe.warning, "");
        const media::ClipSummary& s = probe.summary;
        EXPECT_EQ(s.frames, f.frames);
        EXPECT_EQ(s.length_us, f.frames * 40'000);
        EXPECT_EQ(s.frame_us, 40'000);
        EXPECT_EQ(s.width, 160);
        EXPECT_EQ(s.height, 120);
        if (f.longest_gop > 0) {
            EXPECT_EQ(s.longest_gop, f.longest_gop);
        }
        // The last frame at or before a moment, to the microsecond.
        EXPECT_EQ(media::clip_frame_at(*probe.media, 39'999, 25), 0);
        EXPECT_EQ(media::clip_frame_at(*probe.media, 40'000, 25), 1);
        EXPECT_EQ(media::clip_frame_at(*probe.media, s.length_us - 1, 25), f.frames - 1);
        EXPECT_EQ(media::clip_frame_at(*probe.media, 99'000'000, 25), f.frames - 1);
        EXPECT_EQ(media::clip_frame_time(*probe.media, 3, 25), 120'000);
    }
    const media::ClipProbe sequence = probe_sequence_fixture();
    ASSERT_TRUE(sequence.media) << sequence.reason;
    EXPECT_TRUE(sequence.summary.sequence);
    EXPECT_EQ(sequence.summary.codec, "png");
    EXPECT_EQ(media::clip_frame_at(*sequence.media, 99'999, 10), 0);  // at 10 fps
    EXPECT_EQ(media::clip_frame_at(*sequence.media, 100'000, 10), 1);
}

TEST(ClipProbe, WhatIsNoPlayableClipIsRefusedWithTheReason) {
    test::ScratchDir dir("quild_clips");
    std::ofstream(dir.path + "/notes.mp4") << "not a video at all\n";
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.path + "/missing.mp4", "cannot open"},
        {dir.path + "/notes.mp4", "not a video file ffmpeg reads"},
        {test::clip_path("stamp"), "not a video file ffmpeg reads"},
    };
    for (const auto& c : cases) {
        const media::ClipProbe probe = media::probe_clip({c.path, 0, 0, nullptr});
        EXPECT_FALSE(probe.media) << c.path;
        EXPECT_NE(probe.reason.find(c.reason), std::string::npos) << probe.reason;
    }
}

TEST(ClipProbe, AClipReadInPlaceFromAPartOfAFileIsTheSameClip) {
    // A pack holds a member's bytes among others: the clip is read from there.
    const std::string whole = test::clip_path("grey_gop10.mkv");
    const auto size = std::filesystem::file_size(whole);
    test::ScratchDir dir("quild_clips");
    const std::string packed = dir.path + "/pack";
    {
        std::ofstream out(packed, std::ios::binary);
        out << std::string(1000, 'x') << std::ifstream(whole, std::ios::binary).rdbuf()
            << std::string(1000, 'y');
    }
    const media::ClipProbe probe = media::probe_clip({packed, 1000, size, nullptr});
    ASSERT_TRUE(probe.media) << probe.reason;
    media::ClipPlayer player;
    player.play(probe.media);
    EXPECT_EQ(test::grey_frame(test::centre(test::draw_frame(player, 77)), 2), 77);
}

TEST(ClipPlayer, FramesOfEveryCodecShowThemselvesInOrderAndInJumps) {
    std::vector<std::pair<std::string, media::ClipProbe>> clips;
    for (const Fixture& f : kGrey) clips.emplace_back(f.file, test::probe_fixture(f.file));
    clips.emplace_back("grey_%04d.png", probe_sequence_fixture());
    for (size_t c = 0; c < clips.size(); ++c) {
        SCOPED_TRACE(clips[c].first);
        const media::ClipProbe& probe = clips[c].second;
        ASSERT_TRUE(probe.media) << probe.reason;
        const int32_t step = c < std::size(kGrey) ? kGrey[c].step : 2;
        const int32_t slack = c < std::size(kGrey) ? kGrey[c].slack : 3;
        const int64_t frames = probe.summary.frames;
        // Backwards, and jumps both ways, after a pass in order over every
        // third frame and those the jumps land on (the frames between are
        // decoded on the way, not drawn: drawing is what costs).
        std::vector<int64_t> order;
        for (int64_t n = frames - 1; n >= frames - 12; --n) order.push_back(n);
        for (int64_t n : {int64_t(3), frames - 2, int64_t(0), frames / 2, int64_t(1)})
            order.push_back(n);
        std::vector<int64_t> pass;
        for (int64_t n = 0; n < frames; ++n)
            if (n % 3 == 0 || std::find(order.begin(), order.end(), n) != order.end())
                pass.push_back(n);
        media::ClipPlayer player;
        player.play(probe.media);
        std::map<int64_t, uint64_t> in_order;
        for (size_t i = 0; i < pass.size(); ++i) {
            const int64_t n = pass[i];
            const int64_t next = i + 1 < pass.size() ? pass[i + 1] : -1;
            const std::vector<uint32_t> frame = test::draw_frame(player, n, ClipFit::Fit, next);
            ASSERT_EQ(test::grey_frame(test::centre(frame), step, slack), n) << "frame " << n;
            in_order[n] = hash(frame);
        }
        media::ClipPlayer jumping;
        jumping.play(probe.media);
        for (int64_t n : order)
            EXPECT_EQ(hash(test::draw_frame(jumping, n, ClipFit::Fit, n - 1)), in_order[n])
                << "frame " << n;
    }
}

TEST(ClipPlayer, APlayerMovedToAnotherClipShowsThatClip) {
    const media::ClipProbe a = test::probe_fixture("grey_gop10.mkv");
    const media::ClipProbe b = test::probe_fixture("grey_hap.mov");
    ASSERT_TRUE(a.media && b.media);
    media::ClipPlayer player;
    player.play(a.media);
    EXPECT_EQ(test::grey_frame(test::centre(test::draw_frame(player, 40)), 2), 40);
    player.play(b.media);
    EXPECT_EQ(test::grey_frame(test::centre(test::draw_frame(player, 10)), 8, 5), 10);
    player.play(a.media);
    EXPECT_EQ(test::grey_frame(test::centre(test::draw_frame(player, 41)), 2), 41);
}

TEST(ClipPlayer, AFrameNotReadyByItsDeadlineShowsTheFrameBefore) {
    const media::ClipProbe probe = test::probe_fixture("grey_h264.mp4");
    ASSERT_TRUE(probe.media);
    media::ClipPlayer player;
    player.play(probe.media);
    const std::vector<uint32_t> first = test::draw_frame(player, 30);
    // A deadline already past: frame 90 of a clip with one keyframe is not
    // decoded yet, so the frame drawn before shows, and the draw says so.
    std::vector<uint32_t> late(kFramePixels);
    media::ClipWant want;
    want.frame = 90;
    EXPECT_EQ(player.draw(want, 1, late.data()), media::ClipShown::Late);
    EXPECT_EQ(hash(late), hash(first));
    // Waiting, it comes.
    EXPECT_EQ(test::grey_frame(test::centre(test::draw_frame(player, 90)), 2), 90);
}

// A clip cut short and one with bytes overwritten in its middle open, play
// every frame to the end without stopping, and each frame drawn is its own
// or one before it (the last good frame); the damage is told once.
TEST(ClipPlayer, ACutOrDamagedClipPlaysToItsEndWithOneWarning) {
    const struct {
        const char* file;
        const char* probe_warning;  // part of the warning at opening, or ""
    } cases[] = {
        {"cut.mp4", "the file ends early"},
        {"damaged.mkv", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const media::ClipProbe probe = test::probe_fixture(c.file);
        ASSERT_TRUE(probe.media) << probe.reason;
        EXPECT_NE(probe.warning.find(c.probe_warning), std::string::npos) << probe.warning;
        const int64_t frames = probe.summary.frames;
        EXPECT_GT(frames, 20);
        media::ClipPlayer player;
        player.play(probe.media);
        ::testing::internal::CaptureStderr();
        int64_t own = 0;
        // In order, then backwards over the whole clip: jumps land in the damage too.
        std::vector<int64_t> order;
        for (int64_t n = 0; n < frames; ++n) order.push_back(n);
        for (int64_t n = frames - 1; n >= 0; n -= 7) order.push_back(n);
        for (const int64_t n : order) {
            // The grey tells the frame's number in the clip as made, which
            // its time gives too (a cut file may lack frames between).
            const int64_t made = media::clip_frame_time(*probe.media, n, 25) / 40'000;
            const int64_t shown = test::grey_frame(test::centre(test::draw_frame(player, n)), 2);
            ASSERT_GE(shown, 0) << "frame " << n << " is no frame of the clip";
            ASSERT_LE(shown, made) << "frame " << n;
            own += shown == made;
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_GT(own, int64_t(order.size()) / 2) << "most frames show themselves";
        const auto warnings = std::count(err.begin(), err.end(), '\n');
        EXPECT_LE(warnings, 1) << err;
        if (own < int64_t(order.size())) {
            EXPECT_EQ(warnings, 1) << "a frame not its own, untold";
        }
    }
}

}  // namespace
}  // namespace quild
