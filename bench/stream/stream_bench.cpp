// What --stream costs a frame: the CPU time of quild's feed (copying each
// picture into the ring and writing it to ffmpeg, on its own thread) and of
// the ffmpeg it starts (scaling, H.264 veryfast at CRF 18, AAC, MPEG-TS to a
// UDP port on loopback nobody reads), for 250 pictures presented at 50 a
// second. The pictures are a moving pattern with hard edges and soft
// gradients, like a show's. Counters: quild_ms and ffmpeg_ms of CPU per
// picture sent, and the pictures dropped because the encoder fell behind (a
// machine that cannot encode 50 a second at the size drops the rest).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "media/live_feed.h"
#include "media/stream_target.h"

namespace {

constexpr int kPictures = 250;
constexpr int kFps = 50;

double cpu_ms(int who) {
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

int64_t now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void pattern(std::vector<uint32_t>& picture, int frame) {
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const int u = x + frame * 3, v = y + frame * 2;
            const uint32_t r = uint32_t(128 + 127 * std::sin(u * 0.031)) & 0xFF;
            const uint32_t g = ((u / 40 + v / 40) & 1) ? 0xE0 : 0x20;
            const uint32_t b = uint32_t((x * y + frame * 50) >> 8) & 0xFF;
            picture[size_t(y) * 640 + size_t(x)] = r << 16 | g << 8 | b;
        }
}

void BM_Stream(benchmark::State& state) {
    const int32_t width = int32_t(state.range(0));
    const int32_t height = width * 3 / 4;
    std::vector<std::vector<uint32_t>> pictures(25, std::vector<uint32_t>(640 * 480));
    for (size_t i = 0; i < pictures.size(); ++i) pattern(pictures[i], int(i));
    double quild_ms = 0, ffmpeg_ms = 0, dropped = 0, sent = 0;
    for (auto _ : state) {
        quild::media::VideoSettings video;
        video.fps = kFps;
        video.width = width;
        video.height = height;
        video.preset = "veryfast";
        quild::media::LiveFeedSettings feed;
        feed.args = quild::media::stream_arguments(video, quild::media::StreamKind::Udp,
                                                   "udp://127.0.0.1:9");
        feed.target = "bench";
        const double self0 = cpu_ms(RUSAGE_SELF), children0 = cpu_ms(RUSAGE_CHILDREN);
        {
            quild::media::LiveFeed live;
            live.start(feed);
            const int64_t first = now_us();
            for (int i = 0; i < kPictures; ++i) {
                const int64_t due = first + int64_t(i) * 1000000 / kFps;
                std::this_thread::sleep_for(std::chrono::microseconds(due - now_us()));
                live.offer(reinterpret_cast<const uint8_t*>(pictures[size_t(i) % 25].data()),
                           now_us());
            }
            live.finish();
            dropped += double(live.counts().dropped);
            sent += double(live.counts().sent);
        }
        quild_ms += cpu_ms(RUSAGE_SELF) - self0;
        ffmpeg_ms += cpu_ms(RUSAGE_CHILDREN) - children0;
    }
    state.counters["quild_ms"] = quild_ms / sent;
    state.counters["ffmpeg_ms"] = ffmpeg_ms / sent;
    state.counters["dropped"] = dropped / double(state.iterations());
}
BENCHMARK(BM_Stream)
    ->Arg(640)
    ->Arg(1280)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
