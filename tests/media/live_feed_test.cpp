// The live stream's pieces: which target a URL names and the command line
// that sends there, bit rates, the pacing of pictures, and the feed that
// drops pictures instead of waiting for a slow encoder and starts ffmpeg
// again when it ends.
#include "media/live_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "media/stream_target.h"

namespace quild::media {
namespace {

bool has(const std::vector<std::string>& args, std::initializer_list<const char*> run) {
    const std::vector<std::string> want(run.begin(), run.end());
    return std::search(args.begin(), args.end(), want.begin(), want.end()) != args.end();
}

TEST(StreamTarget, TheUrlNamesTheKindOfStream) {
    struct Case {
        const char* url;
        bool ok;
        StreamKind kind;
    };
    const Case cases[] = {
        {"rtmp://live.example/app/key", true, StreamKind::Rtmp},
        {"rtmps://live.example/app/key", true, StreamKind::Rtmp},
        {"srt://10.0.0.2:9000", true, StreamKind::Srt},
        {"udp://127.0.0.1:5000", true, StreamKind::Udp},
        {"web/live/index.m3u8", true, StreamKind::Hls},
        {"http://host/index.m3u8", false, StreamKind::Hls},
        {"show.mp4", false, StreamKind::Hls},
        {"", false, StreamKind::Hls},
    };
    for (const Case& c : cases) {
        StreamKind kind = StreamKind::Hls;
        std::string error;
        EXPECT_EQ(stream_kind_for(c.url, kind, error), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(kind, c.kind) << c.url;
        } else {
            EXPECT_NE(error.find("rtmp://HOST/APP/KEY"), std::string::npos) << c.url;
        }
    }
}

TEST(StreamTarget, TheCommandLineSendsWhereTheUrlSaysWithTheRendersSettings) {
    VideoSettings video;
    video.fps = 25;
    video.width = 1280;
    video.height = 960;
    video.crf = 23;
    video.preset = "ultrafast";
    video.max_bitrate = 2'500'000;
    const auto udp = stream_arguments(video, StreamKind::Udp, "udp://127.0.0.1:5000");
    EXPECT_TRUE(has(udp, {"-f", "matroska", "-i", "pipe:0"}));
    EXPECT_TRUE(has(udp, {"-preset", "ultrafast", "-crf", "23"}));
    EXPECT_TRUE(has(udp, {"-maxrate", "2500000", "-bufsize", "5000000"}));
    EXPECT_TRUE(has(udp, {"-fps_mode", "passthrough", "-g", "50"}));
    EXPECT_TRUE(has(udp, {"-vf", "scale=1280:960:flags=neighbor"}));
    EXPECT_TRUE(has(udp, {"-f", "mpegts", "udp://127.0.0.1:5000?pkt_size=1316"}));
    const auto rtmp = stream_arguments(video, StreamKind::Rtmp, "rtmp://h/app/key");
    EXPECT_TRUE(has(rtmp, {"-c:a", "aac"}));
    EXPECT_TRUE(has(rtmp, {"-f", "flv", "rtmp://h/app/key"}));
    const auto hls = stream_arguments(video, StreamKind::Hls, "web/live/index.m3u8");
    EXPECT_TRUE(
        has(hls, {"-hls_segment_filename", "web/live/segment_%05d.ts", "web/live/index.m3u8"}));
    const auto srt = stream_arguments(video, StreamKind::Srt, "srt://h:9000");
    EXPECT_TRUE(has(srt, {"-f", "mpegts", "srt://h:9000"}));
}

TEST(StreamTarget, BitRates) {
    struct Case {
        const char* text;
        bool ok;
        int64_t bits;
    };
    const Case cases[] = {
        {"2500k", true, 2'500'000}, {"6M", true, 6'000'000}, {"800000", true, 800'000},
        {"1.5M", true, 1'500'000},  {"9k", false, 0},        {"2G", false, 0},
        {"fast", false, 0},         {"-5M", false, 0},       {"", false, 0},
    };
    for (const Case& c : cases) {
        int64_t bits = 0;
        EXPECT_EQ(parse_bitrate(c.text, bits), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(bits, c.bits) << c.text;
        }
    }
}

// The pictures taken of a show presenting every `show_us` (each late by
// `jitter[i % n]`) for a stream at `fps`.
int taken(int32_t fps, int64_t show_us, std::vector<int64_t> jitter, int frames) {
    PictureRate pace(fps);
    int count = 0;
    for (int i = 0; i < frames; ++i)
        count += pace.take(i * show_us + jitter[size_t(i) % jitter.size()]) ? 1 : 0;
    return count;
}

TEST(PictureRate, TakesOnePictureASlotAndLosesNoneToJitter) {
    // The stream's own rate, with a timer's jitter of up to 18 ms of 40: all.
    EXPECT_EQ(taken(25, 40'000, {0, 15'000, -12'000, 18'000, -18'000, 3'000}, 250), 250);
    // A window's 100 Hz for a stream at 50: every other one (0 to 9.99 s: the
    // slots of 0 to 10 s).
    EXPECT_EQ(taken(50, 10'000, {0, 1'500, -1'200, 700}, 1000), 501);
    // At 25 from 100 Hz: one in four (the last at 9.98 s, in the slot of 10 s).
    EXPECT_EQ(taken(25, 10'000, {0}, 1000), 251);
    // A show slower than the stream: every picture, never more.
    EXPECT_EQ(taken(50, 40'000, {0, 9'000}, 100), 100);
}

// A feed whose "ffmpeg" is a shell command.
LiveFeedSettings shell_feed(const std::string& command) {
    LiveFeedSettings s;
    s.program = "sh";
    s.args = {"sh", "-c", command};
    s.target = "test";
    s.width = 64;
    s.height = 48;
    s.retry_ms = 50;
    s.stop_wait_ms = 200;
    return s;
}

int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(LiveFeed, AnEncoderThatFallsBehindLosesPicturesAndNeverHoldsTheShow) {
    // It never reads: the pipe fills, then the ring.
    LiveFeed feed;
    feed.start(shell_feed("sleep 30"));
    const std::vector<uint8_t> picture(64 * 48 * 4, 0x55);
    int refused = 0;
    for (int i = 0; i < 200; ++i) refused += feed.offer(picture.data(), now_us()) ? 0 : 1;
    const LiveFeedCounts c = feed.counts();
    EXPECT_GE(refused, 150);
    EXPECT_EQ(c.dropped, uint64_t(refused));
    // A picture is 12 kB: a pipe holds a few, the ring three more.
    EXPECT_LE(c.sent, 50u);
    feed.finish();  // the ffmpeg that hangs is ended
}

TEST(LiveFeed, AnEncoderThatEndsIsStartedAgainWhileTheShowPlays) {
    // Each "ffmpeg" takes a few pictures and ends, as one does whose
    // receiver went away.
    LiveFeed feed;
    feed.start(shell_feed("head -c 40000 > /dev/null"));
    const std::vector<uint8_t> picture(64 * 48 * 4, 0x22);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (feed.counts().restarts < 2 && std::chrono::steady_clock::now() < give_up) {
        feed.offer(picture.data(), now_us());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const LiveFeedCounts c = feed.counts();
    EXPECT_GE(c.restarts, 2u);
    EXPECT_GT(c.sent, 2u);
    EXPECT_GT(c.unsent, 0u);  // offered while waiting to try again
    feed.finish();
}

}  // namespace
}  // namespace quild::media
