// What video clips cost, on 1280 x 720 clips made with ffmpeg (once, kept in
// /tmp/quild_clip_bench/ between runs):
//
//   BM_Jump/CODEC        a draw of a frame at a random time of the clip, the
//                        frame before it not decoded: ms per jump, wall time
//                        and CPU time (goals: H.264 with a keyframe every 250
//                        frames in a 10-minute clip 150 ms, HAP 20 ms)
//   BM_Headless/CODEC/N  a headless show at 25 frames a second with N decks
//                        playing a 10 s clip under a cross-fade half way:
//                        frames per second (each frame a new clip frame)
//   BM_RealTime          a real-time run (the machine's clock, 100 frames a
//                        second) with two H.264 clips (a keyframe every 250
//                        frames) under a transition: late frames (goal 0) and
//                        CPU per frame, the engine thread's and the whole
//                        process's (the decoding threads too). 60 s; set
//                        QUILD_CLIP_BENCH_SECONDS for a shorter run.
//
// Run with --benchmark_filter=NAME alone: making the clips takes a minute or
// two the first time, the 10-minute clip most of it.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/frame.h"
#include "effects/effects.h"
#include "media/clip/clip_media.h"
#include "media/clip/clip_player.h"
#include "platform/headless/frame_sink.h"
#include "platform/headless/headless_platform.h"
#include "resources/image_encode.h"
#include "resources/pack.h"
#include "shell/run.h"
#include "show/engine.h"
#include "show/features/clip_shelf.h"

namespace {

namespace fs = std::filesystem;
using Wall = std::chrono::steady_clock;

const std::string kDir = "/tmp/quild_clip_bench";

double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A 1280 x 720 clip of `seconds` made once: NAME in kDir, or "" when ffmpeg
// cannot make it.
std::string clip(const std::string& name, int seconds, const std::string& codec,
                 const char* source = "testsrc2") {
    fs::create_directories(kDir);
    const std::string path = kDir + "/" + name;
    if (fs::exists(path)) return path;
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i '" + std::string(source) +
                                "=s=1280x720:r=25' -t " + std::to_string(seconds) + " " + codec +
                                " -f matroska '" + path + ".part' && mv '" + path + ".part' '" +
                                path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

const char* const kH264 = "-c:v libx264 -preset veryfast -g 250 -pix_fmt yuv420p";
const char* const kHap = "-c:v hap";
const char* const kProRes = "-c:v prores_ks -profile:v 0";

std::string codec_clip(int64_t which, int seconds) {
    switch (which) {
        case 0:
            return clip("h264_" + std::to_string(seconds) + ".mkv", seconds, kH264);
        case 1:
            return clip("hap_" + std::to_string(seconds) + ".mov", seconds, kHap);
        default:
            return clip("prores_" + std::to_string(seconds) + ".mov", seconds, kProRes);
    }
}

const char* codec_name(int64_t which) {
    return which == 0 ? "h264" : which == 1 ? "hap" : "prores";
}

void BM_Jump(benchmark::State& state) {
    // H.264: the 10-minute clip; HAP: a 10 s one (its frames are all
    // keyframes, so the length does not change a jump).
    const std::string path = state.range(0) == 0 ? codec_clip(0, 600) : codec_clip(1, 10);
    if (path.empty()) return state.SkipWithError("ffmpeg cannot make the clip");
    const quild::media::ClipProbe probe =
        quild::media::probe_clip(quild::media::ClipBytes{path, 0, 0, nullptr});
    if (!probe.media) return state.SkipWithError(probe.reason.c_str());
    quild::media::ClipPlayer player;
    player.play(probe.media);
    std::vector<uint32_t> target(quild::kFramePixels);
    std::mt19937 random(7);
    const int64_t frames = probe.summary.frames;
    std::vector<double> ms, cpu_ms;
    for (auto _ : state) {
        quild::media::ClipWant want;
        want.frame = std::uniform_int_distribution<int64_t>(0, frames - 1)(random);
        const auto t0 = Wall::now();
        const double cpu0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        player.draw(want, 0, target.data());
        const double took = std::chrono::duration<double, std::milli>(Wall::now() - t0).count();
        cpu_ms.push_back((cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) * 1000.0);
        ms.push_back(took);
        state.SetIterationTime(took / 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu_ms.begin(), cpu_ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    // The CPU time the jump took (the decoding thread's): what it costs
    // on an idle core, whatever else the machine runs.
    state.counters["median_cpu_ms"] = cpu_ms[cpu_ms.size() / 2];
    state.counters["worst_cpu_ms"] = cpu_ms.back();
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
    state.counters["longest_gop"] = double(probe.summary.longest_gop);
    state.SetLabel(codec_name(state.range(0)));
}
BENCHMARK(BM_Jump)->Arg(0)->Arg(1)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// A show folder: a pack with `score`, a colour table and a start-up picture.
std::string write_show(const std::string& name, const std::string& score) {
    const std::string dir = kDir + "/show_" + name;
    fs::create_directories(dir);
    quild::Image splash;
    splash.kind = quild::kImageGrey;
    splash.width = splash.height = 8;
    splash.grey.assign(64, 0x90);
    const std::vector<quild::PackMember> members = {
        {"quild\\run.txt", std::vector<uint8_t>(score.begin(), score.end())},
        {"coltab.dat", std::vector<uint8_t>(128 * 256)},
        {"quild\\splash\\head.tga", quild::encode_tga(splash)}};
    quild::pack_write(dir + "/quild.dat", members, nullptr);
    return dir;
}

std::string two_deck_score(const std::string& down, const std::string& up, int decks, int seconds) {
    std::string s = "00:00:00.000,start\n00:00:00.000,fader,cross\n";
    s += "00:00:00.000,value,cross_fade," + std::string(decks == 2 ? "128" : "0") + "\n";
    s += "00:00:00.000,effect,down,clip." + down + "\n";
    if (decks == 2) s += "00:00:00.000,effect,up,clip." + up + "\n";
    char end[32];
    std::snprintf(end, sizeof end, "00:%02d:%02d.000,end\n", seconds / 60, seconds % 60);
    return s + end + "EOF\n";
}

class CountingSink final : public quild::platform::FrameSink {
  public:
    bool frame(const uint8_t*, int32_t, int32_t, uint64_t) override {
        if (frames++ == 0) {
            first_wall = Wall::now();
            first_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
            first_process = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        }
        return true;
    }
    uint64_t frames = 0;
    Wall::time_point first_wall{};
    double first_cpu = 0;
    double first_process = 0;
};

struct ShowRun {
    uint64_t frames = 0;
    double wall_s = 0;
    double cpu_s = 0;      // the engine thread's
    double process_s = 0;  // the whole process's: the decoding threads too
    uint64_t late = 0;
};

ShowRun run_show_with(const std::string& dir, const std::vector<std::string>& clips, int fps,
                      bool realtime) {
    auto engine = std::make_unique<quild::Engine>();
    engine->pack.path = dir + "/quild.dat";
    engine->mixer.effects = {quild::clip_effect_row()};
    engine->clips = std::make_unique<quild::MediaClipShelf>(*engine);
    CountingSink sink;
    quild::platform::HeadlessOptions headless;
    headless.fps = fps;
    headless.realtime = realtime;
    headless.sink = &sink;
    quild::platform::HeadlessPlatform platform(headless);
    quild::ShowOptions options;
    options.soundtrack = dir + "/none.mp3";
    quild::run_show(*engine, platform, options);
    ShowRun run;
    run.frames = sink.frames;
    run.wall_s = std::chrono::duration<double>(Wall::now() - sink.first_wall).count();
    run.cpu_s = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - sink.first_cpu;
    run.process_s = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - sink.first_process;
    for (const std::string& name : clips) run.late += engine->clips->late_frames(name);
    return run;
}

void BM_Headless(benchmark::State& state) {
    const int64_t which = state.range(0);
    const int decks = int(state.range(1));
    const std::string a = codec_clip(which, 10);
    // The up deck's clip: another picture, so that the decks decode apart.
    const std::string b = clip(std::string(codec_name(which)) + "_b_10.mov", 10,
                               which == 0   ? kH264
                               : which == 1 ? kHap
                                            : kProRes,
                               "testsrc");
    if (a.empty() || b.empty()) return state.SkipWithError("ffmpeg cannot make the clips");
    const std::string an = which == 0 ? "a.mkv" : "a.mov";  // as codec_clip names them
    const std::string dir = write_show(std::string(codec_name(which)) + std::to_string(decks),
                                       two_deck_score(an, "b.mov", decks, 10));
    fs::copy_file(a, dir + "/" + an, fs::copy_options::overwrite_existing);
    fs::copy_file(b, dir + "/b.mov", fs::copy_options::overwrite_existing);
    double frames = 0, wall = 0;
    for (auto _ : state) {
        const ShowRun run = run_show_with(dir, {an, "b.mov"}, 25, false);
        frames += double(run.frames);
        wall += run.wall_s;
        state.SetIterationTime(run.wall_s);
    }
    state.counters["fps"] = frames / wall;
    state.SetLabel(std::string(codec_name(which)) + ", " + std::to_string(decks) + " deck(s)");
}
BENCHMARK(BM_Headless)
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_RealTime(benchmark::State& state) {
    const char* env = std::getenv("QUILD_CLIP_BENCH_SECONDS");
    const int seconds = env != nullptr ? std::max(5, std::atoi(env)) : 60;
    const std::string a = codec_clip(0, 20);
    const std::string b = clip("h264_b_20.mkv", 20, kH264, "testsrc");
    if (a.empty() || b.empty()) return state.SkipWithError("ffmpeg cannot make the clips");
    std::string score = two_deck_score("a.mkv", "b.mkv", 2, seconds);
    // The transition under way: the fader goes from a quarter to three
    // quarters and back every 4 s.
    std::string sweeps;
    for (int s = 0; s + 4 <= seconds; s += 4) {
        char line[64];
        std::snprintf(line, sizeof line, "00:%02d:%02d.000,value,cross_fade,%d\n", s / 60, s % 60,
                      (s / 4) % 2 == 0 ? 64 : 192);
        sweeps += line;
    }
    score.insert(score.find("00:00:00.000,effect"), sweeps);
    const std::string dir = write_show("realtime", score);
    fs::copy_file(a, dir + "/a.mkv", fs::copy_options::overwrite_existing);
    fs::copy_file(b, dir + "/b.mkv", fs::copy_options::overwrite_existing);
    for (auto _ : state) {
        const ShowRun run = run_show_with(dir, {"a.mkv", "b.mkv"}, 100, true);
        state.SetIterationTime(run.wall_s);
        state.counters["frames"] = double(run.frames);
        state.counters["late_frames"] = double(run.late);
        const double frames = double(std::max<uint64_t>(run.frames, 1));
        state.counters["engine_cpu_ms_per_frame"] = run.cpu_s * 1000.0 / frames;
        state.counters["process_cpu_ms_per_frame"] = run.process_s * 1000.0 / frames;
        double load[1] = {0};
        if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
    }
}
BENCHMARK(BM_RealTime)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
