// The parts of an offline render's encoding that can go wrong without
// ffmpeg: the output kind and settings, the command line, the progress line,
// the writer thread, and a child that dies.
#include "media/encode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "media/ffmpeg_pipe.h"
#include "media/frame_writer.h"
#include "media/progress.h"

namespace quild::media {
namespace {

// The sound comes already cut and decoded through the sound pipe: ffmpeg
// never reads the soundtrack file itself.
TEST(Encode, FfmpegCommandCarriesFormatRateAndTheSoundPipe) {
    VideoSettings settings;
    settings.output = "out.mp4.part";
    settings.soundtrack = "dir/brimwhistle.mp3";
    settings.fps = 25;
    const auto args = ffmpeg_arguments(settings, 1, 51);
    auto after = [&](const std::string& flag) {
        auto it = std::find(args.begin(), args.end(), flag);
        return it == args.end() || it + 1 == args.end() ? std::string() : *(it + 1);
    };
    EXPECT_EQ(after("-pix_fmt"), "bgr24");
    EXPECT_EQ(after("-r"), "25");
    EXPECT_EQ(after("-ar"), "44100");
    EXPECT_EQ(after("-ac"), "2");
    EXPECT_NE(std::find(args.begin(), args.end(), "pipe:3"), args.end());
    EXPECT_EQ(std::find(args.begin(), args.end(), "-ss"), args.end());
    EXPECT_EQ(std::find(args.begin(), args.end(), settings.soundtrack), args.end());
    EXPECT_EQ(args.back(), "out.mp4.part");
    // With the soundtrack cleared and the second argument 0, the command keeps a single -i (the
    // picture on its own), and bgr0 appears exactly once where the sounded command asked for
    // bgr24.
    settings.soundtrack.clear();
    const auto silent = ffmpeg_arguments(settings, 0, 51);
    EXPECT_EQ(std::count(silent.begin(), silent.end(), "-i"), 1);
    EXPECT_EQ(std::count(silent.begin(), silent.end(), "bgr0"), 1);
}

TEST(Encode, OutputKindComesFromTheName) {
    const struct {
        const char* path;
        bool known;
        OutputKind kind;
    } cases[] = {
        {"show.mp4", true, OutputKind::Mp4},        {"a.b/show.MKV", true, OutputKind::Matroska},
        {"show.webm", true, OutputKind::WebM},      {"show.mov", true, OutputKind::QuickTime},
        {"frames/", true, OutputKind::PngSequence}, {"/tmp", true, OutputKind::PngSequence},
        {"show.avi", false, OutputKind::Mp4},       {"show", false, OutputKind::Mp4},
        {"v.mp4/show", false, OutputKind::Mp4},     {"", false, OutputKind::Mp4},
    };
    // Unknown names only check the error text, so their Mp4 column is never compared; the known
    // rows show that case is ignored (.MKV), that a trailing slash or an existing directory such
    // as /tmp means a PNG sequence, and that only the last path part's extension counts
    // (v.mp4/show is refused).
    for (const auto& c : cases) {
        OutputKind kind = OutputKind::Mp4;
        std::string error;
        EXPECT_EQ(output_kind_for(c.path, kind, error), c.known) << c.path;
        if (c.known) {
            EXPECT_EQ(kind, c.kind) << c.path;
        } else {
            // A wrong name is told which names work.
            EXPECT_NE(error.find(*c.path ? ".webm" : "output"), std::string::npos) << error;
        }
    }
}

TEST(Encode, SettingsAreCheckedAgainstTheEncoder) {
    const struct {
        OutputKind kind;
        int32_t width, height, crf;
        const char* preset;
        const char* refused;  // null: accepted; else a word the reason contains
    } cases[] = {
        {OutputKind::Mp4, 1280, 960, -1, "", nullptr},
        {OutputKind::Mp4, 1440, 1080, 51, "slow", nullptr},
        {OutputKind::WebM, 640, 480, 63, "", nullptr},
        {OutputKind::Mp4, 641, 480, -1, "", "even"},
        {OutputKind::PngSequence, 640, 481, -1, "", "even"},
        {OutputKind::Mp4, 8, 8, -1, "", "16 to 8192"},
        {OutputKind::QuickTime, 100000, 480, -1, "", "16 to 8192"},
        {OutputKind::Mp4, 640, 480, 52, "", "0 to 51"},
        {OutputKind::WebM, 640, 480, 64, "", "0 to 63"},
        {OutputKind::Matroska, 640, 480, -1, "quick", "preset"},
    };
    // Here a crf of -1 is accepted, while 52 is refused for Mp4 and 64 for WebM, so the crf range
    // depends on the kind; an odd side, one under 16 or one over 8192 is refused for every kind
    // tried, PNG sequences included.
    for (const auto& c : cases) {
        VideoSettings s;
        s.kind = c.kind;
        s.width = c.width;
        s.height = c.height;
        s.crf = c.crf;
        s.preset = c.preset;
        std::string error;
        EXPECT_EQ(check_settings(s, error), c.refused == nullptr) << c.width << "x" << c.height;
        if (c.refused) {
            EXPECT_NE(error.find(c.refused), std::string::npos) << error;
        }
    }
}

TEST(Encode, EachKindGetsItsCodecsAndContainer) {
    const struct {
        OutputKind kind;
        const char* video;
        const char* audio;
        const char* format;  // the last -f
    } cases[] = {
        {OutputKind::Mp4, "libx264", "aac", "mp4"},
        {OutputKind::Matroska, "libx264", "aac", "matroska"},
        {OutputKind::WebM, "libvpx-vp9", "libopus", "webm"},
        {OutputKind::QuickTime, "prores_ks", "pcm_s16le", "mov"},
        {OutputKind::PngSequence, "png", "pcm_s16le", "wav"},
    };
    // The stock soundtrack and a 1280x960 size, with no scale filter set, must give each kind its
    // codecs and the neighbor filter.
    for (const auto& c : cases) {
        VideoSettings s;
        s.kind = c.kind;
        s.output = "out";
        s.soundtrack = "a.mp3";
        s.width = 1280;
        s.height = 960;
        const auto args = ffmpeg_arguments(s, 0, 75);
        auto after = [&](const std::string& flag) {
            // Searching from the end finds the last use of a flag, the -f for the output rather
            // than for an input; it == rbegin means the flag is the final word with nothing after
            // it, and *(it - 1) on a reverse iterator is the next word in forward order.
            auto it = std::find(args.rbegin(), args.rend(), flag);
            return it == args.rend() || it == args.rbegin() ? std::string() : *(it - 1);
        };
        EXPECT_EQ(after("-c:v"), c.video);
        EXPECT_EQ(after("-c:a"), c.audio);
        EXPECT_EQ(after("-f"), c.format);
        EXPECT_EQ(after("-vf"), "scale=1280:960:flags=neighbor");
    }
    // The WAV beside a PNG sequence is cut to the frames' length: 75 at 50 fps.
    VideoSettings s;
    s.kind = OutputKind::PngSequence;
    s.output = "dir";
    s.soundtrack = "a.mp3";
    s.scale = ScaleFilter::Lanczos;
    s.width = 320;
    s.height = 240;
    // The frame count is the third argument: 75 frames at the default rate give 1.5 s, written as
    // 1.500000, for the WAV's length.
    const auto args = ffmpeg_arguments(s, 0, 75);
    EXPECT_NE(std::find(args.begin(), args.end(), "1.500000"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "dir/frame_%06d.png"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "scale=320:240:flags=lanczos"), args.end());
    // No --size: the picture goes through unscaled.
    s.width = kShowWidth;
    s.height = kShowHeight;
    const auto plain = ffmpeg_arguments(s, 0, 75);
    EXPECT_EQ(std::find(plain.begin(), plain.end(), "-vf"), plain.end());
}

TEST(Encode, WriterThreadKeepsFrameOrderAndReportsADeadReader) {
    // Held while writing to children that may exit, so that a broken pipe turns up as a failed
    // write instead of ending the test process.
    IgnoreSigpipe no_sigpipe;
    // 40 frames of 1 KiB, each filled with its number, through a ring of 3:
    // the child keeps what it receives, which must be the frames in order.
    FfmpegPipe pipe;
    // mkstemp makes a unique file that is closed at once; only its name is used, as the target of
    // cat's redirect.
    char path[] = "/tmp/render_writer_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(pipe.start("sh", {"sh", "-c", std::string("cat > ") + path}));
    FrameWriter writer;
    // Forty frames through a ring of 3 slots make each slot be reused many times, so a slot handed
    // out again before it was written would show up as a wrong byte.
    writer.start(pipe, 1024, 3);
    for (int frame = 0; frame < 40; ++frame) {
        uint8_t* slot = writer.acquire();
        ASSERT_NE(slot, nullptr);
        std::fill_n(slot, 1024, uint8_t(frame));
        writer.submit();
    }
    EXPECT_TRUE(writer.finish());
    EXPECT_EQ(pipe.finish(), 0);
    std::FILE* file = std::fopen(path, "rb");
    ASSERT_NE(file, nullptr);
    // One byte more than expected, so that a file longer than 40 KiB would be caught by the count.
    std::vector<uint8_t> got(40 * 1024 + 1);
    EXPECT_EQ(std::fread(got.data(), 1, got.size(), file), 40u * 1024);
    std::fclose(file);
    std::remove(path);
    // Two samples per frame: byte i belongs to frame i / 1024, so byte 2560 must hold 2.
    for (size_t i = 0; i < 40 * 1024; i += 512) ASSERT_EQ(got[i], uint8_t(i / 1024)) << i;

    // A reader that exits: acquire() stops handing out buffers, finish() fails.
    FfmpegPipe dying;
    ASSERT_TRUE(dying.start("sh", {"sh", "-c", "exit 3"}));
    FrameWriter failing;
    // With 1 MiB frames the pipe's buffer fills soon after the child exits; the 64-frame bound
    // ends the loop even if acquire never returns null, and the EXPECT then fails.
    failing.start(dying, 1 << 20, 2);
    bool stopped = false;
    for (int frame = 0; frame < 64 && !stopped; ++frame) {
        uint8_t* slot = failing.acquire();
        stopped = slot == nullptr;
        if (!stopped) failing.submit();
    }
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(failing.finish());
    EXPECT_FALSE(failing.error().empty());
    // finish() hands back the child's exit status, here the 3 from sh.
    EXPECT_EQ(dying.finish(), 3);
}

TEST(Encode, ProgressLine) {
    // 50 of 200 frames fill 2 of 8 bar cells; 150 frames left at 100 fps take 1.5 s, shown as
    // 0:02.
    EXPECT_EQ(format_progress(50, 200, 100.0, 8),
              "[##......]    50/200 frames   100.0 fps   0:02 left");
    // A count past the total is shown as 200/200 with the bar full, and a rate of 0 prints dashes
    // instead of a rate and a time left.
    EXPECT_EQ(format_progress(300, 200, 0.0, 4), "[####]   200/200 frames     --- fps --:-- left");
}

TEST(Encode, WritingToAChildThatExitedFailsWithoutKillingUs) {
    IgnoreSigpipe no_sigpipe;
    FfmpegPipe pipe;
    ASSERT_TRUE(pipe.start("sh", {"sh", "-c", "exit 3"}));
    const std::vector<uint8_t> block(1 << 20, 0);
    bool ok = true;
    // Up to 64 MiB in 1 MiB blocks, enough to fill any pipe buffer once the child has gone; the
    // loop stops at the first failed write.
    for (int i = 0; i < 64 && ok; ++i) ok = pipe.write(block.data(), block.size());
    EXPECT_FALSE(ok);
    EXPECT_EQ(pipe.finish(), 3);

    FfmpegPipe missing;
    // A program that cannot be started fails start() with a reason, and finish() with no child
    // gives -1.
    EXPECT_FALSE(missing.start("quild-no-such-program", {"x"}));
    EXPECT_FALSE(missing.error().empty());
    EXPECT_EQ(missing.finish(), -1);
}

}  // namespace
}  // namespace quild::media
