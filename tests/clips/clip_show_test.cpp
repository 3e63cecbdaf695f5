// A clip in a show: the frame each presented frame shows is a function of the
// show time and the score alone, read back from the grey clip's pixels. The
// same function holds for every speed and mode, headless, from --start, on a
// loop, in a render and across rehearsal jumps (where a frame that came late
// on the real clock is told apart and left out).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clips/clip_fixture.h"
#include "effects/effects.h"
#include "platform/headless/frame_sink.h"
#include "platform/headless/headless_platform.h"
#include "resources/image_encode.h"
#include "shell/run.h"
#include "show/engine.h"
#include "show/features/clip_shelf.h"
#include "show/show_builder.h"
#include "support/key_message.h"
#include "support/pack_fixture.h"
#include "support/scratch_dir.h"

namespace quild {
namespace {

constexpr int64_t kFrameUs = 40'000;      // the grey clip: 25 fps
constexpr int64_t kLengthUs = 4'000'000;  // 100 frames
constexpr int64_t kBlack = -2;            // an expectation: the deck shows black
constexpr const char* kClip = "grey_gop10.mkv";

int64_t floor_mod(int64_t a, int64_t d) {
    return ((a % d) + d) % d;
}

// What a deck shows at clip time c (us) in each mode, worked out here from
// the modes' meaning, not from the engine's code.
int64_t loop_frame(int64_t c) {
    return floor_mod(c, kLengthUs) / kFrameUs;
}
int64_t pingpong_frame(int64_t c) {
    const int64_t m = floor_mod(c, 2 * kLengthUs);
    return (m < kLengthUs ? m : 2 * kLengthUs - 1 - m) / kFrameUs;
}

struct ShowCase {
    const char* what;
    const char* events;                        // after the clip goes on the down deck at 0.5 s
    std::function<int64_t(int64_t t)> expect;  // t: ms since it went on
};

const ShowCase kCases[] = {
    {"speed 1", "", [](int64_t t) { return loop_frame(t * 1000); }},
    {"speed 2", "00:00:00.500,param,down,0,2\n", [](int64_t t) { return loop_frame(t * 2000); }},
    {"speed -1", "00:00:00.500,param,down,0,-1\n", [](int64_t t) { return loop_frame(-t * 1000); }},
    {"pingpong", "00:00:00.500,param,down,1,pingpong\n",
     [](int64_t t) { return pingpong_frame(t * 1000); }},
    {"once", "00:00:00.500,param,down,1,once\n",
     [](int64_t t) { return t * 1000 < kLengthUs ? t * 1000 / kFrameUs : kBlack; }},
    {"hold", "00:00:00.500,param,down,1,hold\n",
     [](int64_t t) { return std::min<int64_t>(t * 1000 / kFrameUs, 99); }},
    // A new speed goes on from where the clip stands, a cue jumps.
    {"speed change", "00:00:02.000,param,down,0,2\n",
     [](int64_t t) { return loop_frame(t < 1500 ? t * 1000 : 1'500'000 + (t - 1500) * 2000); }},
    {"cue", "00:00:01.000,param,down,5,3.2\n",
     [](int64_t t) { return loop_frame(t < 500 ? t * 1000 : 3'200'000 + (t - 500) * 1000); }},
    {"in and out, backwards",
     "00:00:00.500,param,down,2,1\n00:00:00.500,param,down,3,2\n"
     "00:00:00.500,param,down,0,-1\n",
     [](int64_t t) { return (1'000'000 + floor_mod(-t * 1000, 1'000'000)) / kFrameUs; }},
};

std::string score(const ShowCase& c, const char* end) {
    return std::string(
               "00:00:00.000,start\n00:00:00.000,fader,cross\n"
               "00:00:00.000,value,cross_fade,0\n00:00:00.500,effect,down,clip.") +
           kClip + "\n" + c.events + end + ",end\nEOF\n";
}

// The show folder: a pack holding the score, a colour table and a start-up
// picture, and the clip beside it.
void write_show(const std::string& dir, const std::string& text) {
    Image splash;
    splash.kind = kImageGrey;
    splash.width = splash.height = 8;
    splash.grey.assign(64, 0x90);
    const std::vector<PackMember> members = {{"quild\\run.txt", pack_bytes(text)},
                                             {"coltab.dat", std::vector<uint8_t>(128 * 256)},
                                             {"quild\\splash\\head.tga", encode_tga(splash)}};
    ASSERT_TRUE(pack_write(dir + "/quild.dat", members, nullptr));
    std::filesystem::copy_file(test::clip_path(kClip), dir + "/" + kClip);
}

// Each presented timeline frame: its show time, the grey clip frame its
// centre shows, and whether the shelf drew the clip for it, and late.
struct Seen {
    int32_t show_time;
    int64_t frame;
    bool drawn;
    bool late;
};

class GreySink final : public platform::FrameSink {
  public:
    const Engine* engine = nullptr;
    std::vector<Seen> seen;
    bool frame(const uint8_t*, int32_t, int32_t, uint64_t) override {
        if (engine == nullptr || !engine->clock.started) return true;
        const auto& shelf = static_cast<const MediaClipShelf&>(*engine->clips);
        const MediaClipShelf::Drawn& drawn = shelf.drawn(0);
        const uint32_t pixel =
            engine->frame_buffer[size_t(kFrameHeight / 2) * kFrameWidth + kFrameWidth / 2];
        const int32_t t = engine->clock.show_time;
        seen.push_back({t, test::grey_frame(pixel, 2), drawn.show_time == t,
                        drawn.show_time == t && drawn.late});
        return true;
    }
};

// Checks every frame seen from the moment the clip went on; returns how many
// were checked. Late frames (a real clock only) are counted, not checked.
size_t check_frames(const ShowCase& c, const std::vector<Seen>& seen, size_t* late = nullptr) {
    size_t checked = 0;
    for (const Seen& s : seen) {
        if (s.show_time < 500) continue;
        if (s.late) {
            if (late != nullptr) ++*late;
            continue;
        }
        const int64_t want = c.expect(s.show_time - 500);
        // Black is no clip frame drawn, and a black pixel (grey frame 0).
        const bool right = want == kBlack ? !s.drawn && s.frame == 0 : s.drawn && s.frame == want;
        EXPECT_TRUE(right) << c.what << " at " << s.show_time << " ms: frame " << s.frame
                           << (s.drawn ? "" : " (none drawn)") << ", want " << want;
        if (!right) return checked;
        ++checked;
    }
    return checked;
}

struct Played {
    int status = 0;
    std::vector<Seen> seen;
};

// A run set up by the show builder, as `quild` sets one up.
Played play_built(const std::string& dir, RunKind kind,
                  const std::function<void(RunSettings&)>& adjust) {
    RunSettings settings;
    settings.data_dir = dir;
    settings.soundtrack = dir + "/none.mp3";
    settings.headless = true;
    settings.seek_cache = false;
    settings.fps = 10;  // lean: each frame costs a decoded and scaled clip frame
    if (adjust) adjust(settings);
    GreySink sink;
    ShowSetup setup;
    std::string error;
    Played played;
    if (!build_show(settings, kind, setup, error, &sink)) {
        ADD_FAILURE() << error;
        played.status = -1;
        return played;
    }
    sink.engine = setup.engine.get();
    setup.engine->mixer.effects = {clip_effect_row()};  // the clip row alone: no pictures to load
    std::string choose_error;
    const platform::Backend* backend = choose_backend(settings, choose_error);
    if (backend == nullptr) {
        ADD_FAILURE() << choose_error;
        played.status = -1;
        return played;
    }
    played.status = run_built_show(setup, *backend);
    played.seen = std::move(sink.seen);
    return played;
}

TEST(ClipShow, EachSpeedAndModeShowsTheFrameOfItsClipTime) {
    for (const ShowCase& c : kCases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir dir("quild_clip_show");
        write_show(dir.path, score(c, "00:00:06.000"));
        const Played played = play_built(dir.path, RunKind::Play, nullptr);
        ASSERT_EQ(played.status, 0);
        // 5.5 s at 10 frames a second from the moment it went on.
        EXPECT_EQ(check_frames(c, played.seen), 56u);
    }
}

TEST(ClipShow, AStartTimeALoopAndARenderShowTheSameFrames) {
    const struct {
        const char* what;
        RunKind kind;
        std::function<void(RunSettings&)> adjust;
        size_t frames;  // checked
    } runs[] = {
        {"from --start", RunKind::Play, [](RunSettings& s) { s.start_time = 3'130; }, 29},
        {"looped", RunKind::Play,
         [](RunSettings& s) {
             s.loop = true;
             s.frames = 140;
         },
         0},
        // A render at 15 fps: its frames fall between the score's times.
        {"rendered", RunKind::Render,
         [](RunSettings& s) {
             s.headless = false;
             s.render_file = "unused.mp4";
             s.fps = 15;
         },
         83},
    };
    for (const ShowCase& c : {kCases[3], kCases[6]}) {  // pingpong, a speed change
        SCOPED_TRACE(c.what);
        test::ScratchDir dir("quild_clip_show");
        write_show(dir.path, score(c, "00:00:06.000"));
        for (const auto& run : runs) {
            SCOPED_TRACE(run.what);
            const Played played = play_built(dir.path, run.kind, run.adjust);
            ASSERT_EQ(played.status, 0);
            const size_t checked = check_frames(c, played.seen);
            if (run.frames > 0) {
                EXPECT_EQ(checked, run.frames);
            } else {
                // Two passes at least, the second one's times from the start again.
                EXPECT_GT(checked, 100u);
                EXPECT_TRUE(std::any_of(played.seen.begin() + 1, played.seen.end(),
                                        [&](const Seen& s) { return s.show_time == 0; }));
            }
        }
    }
}

// Rehearsal keys jump 10 s and loop a marked section on a clock that says it
// is real, so a frame may be late there (the frame before it shows): those
// are left out, every other frame is the frame of its show time.
TEST(ClipShow, RehearsalJumpsAndLoopsShowTheFramesOfTheirShowTimes) {
    const ShowCase& c = kCases[3];  // pingpong: every jump lands elsewhere in the clip
    test::ScratchDir dir("quild_clip_show");
    write_show(dir.path, score(c, "00:00:30.000"));
    auto engine = std::make_unique<Engine>();
    engine->pack.path = dir.path + "/quild.dat";
    engine->mixer.effects = {clip_effect_row()};
    engine->clips = std::make_unique<MediaClipShelf>(*engine);
    GreySink sink;
    sink.engine = engine.get();
    platform::HeadlessOptions headless;
    headless.fps = 100;
    headless.sink = &sink;
    headless.hide_virtual_clock = true;
    platform::HeadlessPlatform platform(headless);
    platform.inject(test::key_down(platform::kKeyRight), 150);         // about 1.5 s -> 11.5 s
    platform.inject(test::key_down(platform::kKeyLeft), 350);          // about 13.5 s -> 3.5 s
    platform.inject(test::key_down(platform::kKeyLeftBracket), 450);   // loop from about 4.5 s
    platform.inject(test::key_down(platform::kKeyRightBracket), 520);  // to about 5.2 s
    ShowOptions options;
    options.soundtrack = dir.path + "/none.mp3";
    options.rehearse = true;
    options.max_frames = 800;
    ASSERT_EQ(run_show(*engine, platform, options), 0);
    size_t late = 0;
    const size_t checked = check_frames(c, sink.seen, &late);
    EXPECT_EQ(checked + late, sink.seen.size() - 50);  // all but the first half second
    EXPECT_LT(late, sink.seen.size() / 4) << "most frames come in time even on a busy machine";
    size_t jumps = 0;
    for (size_t i = 1; i < sink.seen.size(); ++i)
        jumps += sink.seen[i].show_time != sink.seen[i - 1].show_time + 10;
    EXPECT_GE(jumps, 4u);
}

}  // namespace
}  // namespace quild
