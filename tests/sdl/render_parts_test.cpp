// Pieces of the offline render that can go wrong without ffmpeg: the frame
// count of a show, the command line, the progress line, and a child that dies.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <vector>

#include "platform/video/ffmpeg_pipe.h"
#include "platform/video/progress.h"
#include "platform/video/video_sink.h"

namespace quild::video {
namespace {

TEST(Render, FrameCountRunsToTheFirstFrameAtOrPastTheEnd) {
    const struct {
        int32_t start, end, fps;
        uint64_t frames;
    } cases[] = {
        {0, 1000, 50, 51},     // 0, 20, ..., 1000
        {2000, 4000, 25, 51},  // 2,000 ms of 40 ms frames, both ends included
        {0, 1010, 50, 52},     // the frame at 1,020 is the one that ends it
        {0, 100, 30, 4},       // 0, 33, 66, 100
        {0, 101, 30, 5},       // ... 133
        {5000, 5000, 50, 1},   // ends on its first frame
        {6000, 5000, 50, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeline_frames(c.start, c.end, c.fps), c.frames)
            << c.start << ".." << c.end << " at " << c.fps;
    }
}

TEST(Render, FfmpegCommandCarriesFormatRateAndStartOffset) {
    VideoSettings settings;
    settings.output = "out.mp4.part";
    settings.soundtrack = "dir/brimwhistle.mp3";
    settings.fps = 25;
    const auto args = ffmpeg_arguments(settings, 1, 12345);
    auto after = [&](const std::string& flag) {
        auto it = std::find(args.begin(), args.end(), flag);
        return it == args.end() || it + 1 == args.end() ? std::string() : *(it + 1);
    };
    EXPECT_EQ(after("-pix_fmt"), "bgr24");
    EXPECT_EQ(after("-r"), "25");
    EXPECT_EQ(after("-ss"), "12.345");
    EXPECT_EQ(args.back(), "out.mp4.part");
    settings.soundtrack.clear();
    const auto silent = ffmpeg_arguments(settings, 0, 0);
    EXPECT_EQ(std::count(silent.begin(), silent.end(), "-i"), 1);
    EXPECT_EQ(std::count(silent.begin(), silent.end(), "bgr0"), 1);
}

TEST(Render, ProgressLine) {
    EXPECT_EQ(format_progress(50, 200, 100.0, 8),
              "[##......]    50/200 frames   100.0 fps   0:02 left");
    EXPECT_EQ(format_progress(300, 200, 0.0, 4), "[####]   200/200 frames     --- fps --:-- left");
}

TEST(Render, WritingToAChildThatExitedFailsWithoutKillingUs) {
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    FfmpegPipe pipe;
    ASSERT_TRUE(pipe.start("sh", {"sh", "-c", "exit 3"}));
    const std::vector<uint8_t> block(1 << 20, 0);
    bool ok = true;
    for (int i = 0; i < 64 && ok; ++i) ok = pipe.write(block.data(), block.size());
    EXPECT_FALSE(ok);
    EXPECT_EQ(pipe.finish(), 3);

    FfmpegPipe missing;
    EXPECT_FALSE(missing.start("quild-no-such-program", {"x"}));
    EXPECT_FALSE(missing.error().empty());
    EXPECT_EQ(missing.finish(), -1);
    sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
}  // namespace quild::video
