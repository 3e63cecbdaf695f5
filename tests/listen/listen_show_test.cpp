// A show that hears music, run whole: what a frame shows depends only on the
// soundtrack's samples and its show time, so a render presents exactly the
// frames of a headless run and --start presents the frames of a whole run;
// a live input's events are recorded, and the recording replays to the same
// frames without any input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/content_hash.h"
#include "listen/signals.h"
#include "mixer/test_effects.h"
#include "shell/run.h"
#include "show/engine.h"
#include "show/show_builder.h"
#include "support/pack_fixture.h"
#include "support/scratch_dir.h"

namespace quild {
namespace {

// The two probe decks under the cross fade: the fader and the decks' order
// show in every pixel.
const char kScore[] =
    "00:00:00.000,start\n"
    "00:00:00.000,effect,down,probe_a\n"
    "00:00:00.000,effect,up,probe_b\n"
    "00:00:00.000,fader,cross\n"
    "00:00:04.000,end\n"
    "EOF\n";

const char kMap[] =
    "sound level ~ 30ms/200ms -> value,cross_fade,{value:0..255}\n"
    "sound onset              -> mixer,swap_effects\n"
    "sound band 6 > 0.5       -> midi,102,127\n";

void write_file(const std::string& path, const void* data, size_t size) {
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(data), std::streamsize(size));
}

struct ListenShow {
    test::ScratchDir dir{"quild_listen"};
    ListenShow() {
        EXPECT_TRUE(pack_write(dir.path + "/quild.dat", probe_show_members(kScore), nullptr));
        // Clicks at 120 BPM over a tone that swells, so the level moves.
        std::vector<float> music = test::clicks(test::beat_times(120, 0.2, 5.0), 5.0, 44100);
        for (size_t i = 0; i < music.size(); ++i)
            music[i] += 0.2f * float(i) / float(music.size()) *
                        float(std::sin(2 * M_PI * 2000.0 * double(i) / 44100));
        const std::string wav = test::wav_bytes(music, 44100);
        write_file(dir.path + "/music.wav", wav.data(), wav.size());
        write_file(dir.path + "/sound.map", kMap, sizeof kMap - 1);
    }
    RunSettings settings() const {
        RunSettings s;
        s.data_dir = dir.path;
        s.soundtrack = dir.path + "/music.wav";
        s.map_file = dir.path + "/sound.map";
        s.headless = true;
        s.seek_cache = false;
        s.fps = 50;
        return s;
    }
};

// Every presented timeline frame's hash, by show time.
class FrameHashes final : public FeatureRun, public platform::FrameSink {
  public:
    std::map<int32_t, uint64_t> frames;
    int32_t stall_frames = 0;  // frames after which the run waits a millisecond
    void after_frame(const PresentedFrame& frame) override {
        frames[frame.show_ms] = content_hash(frame.pixels, 640 * 480 * 4);
        if (stall_frames > 0 && int32_t(frames.size()) <= stall_frames) usleep(1000);
    }
    bool frame(const uint8_t*, int32_t, int32_t, uint64_t) override { return true; }
};

// Runs the show with `settings` as `kind`, the probe effects on its decks.
std::map<int32_t, uint64_t> run(const RunSettings& settings, RunKind kind,
                                int32_t stall_frames = 0) {
    FrameHashes hashes;
    hashes.stall_frames = stall_frames;
    ShowSetup setup;
    std::string error;
    EXPECT_TRUE(
        build_show(settings, kind, setup, error, kind == RunKind::Render ? &hashes : nullptr))
        << error;
    setup.engine->mixer.effects = testing::probe_table();
    setup.feature_list.push_back(&hashes);
    setup.show.features = setup.feature_list;
    setup.engine->features = setup.feature_list;
    std::string choose_error;
    const platform::Backend* backend = choose_backend(settings, choose_error);
    EXPECT_NE(backend, nullptr) << choose_error;
    if (backend != nullptr) {
        EXPECT_EQ(run_built_show(setup, *backend), 0);
    }
    setup.feature_list.pop_back();
    return hashes.frames;
}

TEST(ListenShow, ARenderPresentsTheFramesOfAHeadlessRun) {
    ListenShow show;
    const std::map<int32_t, uint64_t> headless = run(show.settings(), RunKind::Play);
    RunSettings render = show.settings();
    render.headless = false;
    render.render_file = show.dir.path + "/show.mp4";
    const std::map<int32_t, uint64_t> rendered = run(render, RunKind::Render);
    ASSERT_EQ(headless.size(), 201u);  // 0 to 4,000 ms at 50 frames a second
    EXPECT_EQ(rendered, headless);

    // The music moved the picture: without the rules the frames differ.
    RunSettings deaf = show.settings();
    deaf.listen = "none";
    const std::map<int32_t, uint64_t> plain = run(deaf, RunKind::Play);
    size_t differ = 0;
    for (const auto& [ms, hash] : plain) differ += headless.at(ms) != hash;
    EXPECT_GT(differ, 150u);
}

TEST(ListenShow, StartingInTheMiddleShowsTheFramesOfAWholeRun) {
    ListenShow show;
    const std::map<int32_t, uint64_t> whole = run(show.settings(), RunKind::Play);
    for (int32_t start : {1250, 2990}) {
        RunSettings from = show.settings();
        from.start_time = start;
        const std::map<int32_t, uint64_t> part = run(from, RunKind::Play);
        ASSERT_FALSE(part.empty());
        EXPECT_GE(part.begin()->first, start);
        for (const auto& [ms, hash] : part) EXPECT_EQ(hash, whole.at(ms)) << "at " << ms << " ms";
    }
}

TEST(ListenShow, ALoopHearsTheSameMusicEveryCycle) {
    ListenShow show;
    RunSettings looped = show.settings();
    looped.loop = true;
    looped.frames = 2 * 201 + 10;
    const std::map<int32_t, uint64_t> whole = run(show.settings(), RunKind::Play);
    // Frames of the second cycle land on the same show times and overwrite
    // the first's: they must equal the single run's.
    EXPECT_EQ(run(looped, RunKind::Play), whole);
}

// A live input through SDL's disk audio driver: its sound rules' events are
// recorded, and the recording replays without input to the same frames.
TEST(ListenShow, ALiveInputsEventsAreRecordedAndReplayExactly) {
    ListenShow show;
    const std::string input = show.dir.path + "/input.raw";
    std::vector<float> sound = test::clicks(test::beat_times(240, 0.01, 3.0), 3.0, 48000);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] += 0.3f * float(std::sin(2 * M_PI * 440.0 * double(i) / 48000));
    write_file(input, sound.data(), sound.size() * sizeof(float));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);

    RunSettings live = show.settings();
    live.listen = "default";
    live.record_file = show.dir.path + "/take.txt";
    // The virtual clock outruns the input: the first frames wait a little
    // so that blocks of sound arrive while the show plays.
    const std::map<int32_t, uint64_t> played = run(live, RunKind::Play, 150);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILEIN");
    std::ifstream take(live.record_file);
    const std::string text{std::istreambuf_iterator<char>(take), {}};
    EXPECT_NE(text.find(",value,cross_fade,"), std::string::npos) << text;

    RunSettings replay = show.settings();
    replay.map_file.clear();
    replay.score_file = live.record_file;
    EXPECT_EQ(run(replay, RunKind::Play), played);
}

}  // namespace
}  // namespace quild
