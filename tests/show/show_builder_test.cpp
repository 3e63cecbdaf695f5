// The show builder: each feature of the table starts when its option asks
// for it and stays out otherwise, and a built run plays through to its end.
#include "show/show_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "mixer/test_effects.h"
#include "shell/run.h"
#include "show/engine.h"
#include "support/pack_fixture.h"
#include "support/scratch_dir.h"

namespace quild {
namespace {

// Checks which optional features the show builder starts and that a built run plays to its end.
// started() reports the features the settings ask for, build_show fills a ShowSetup from them, and
// run_built_show plays that setup on the backend choose_backend picks. Each test writes a pack
// into a scratch directory, starts from headless_run, and lets a FeatureCase turn one option on
// and then inspect what the run wrote. kScore keeps every run short: it starts and triggers
// probe_a at 0 ms, sends midi 101 with 64 at 100 ms and ends at 300 ms.
const char kScore[] =
    "00:00:00.000,start\n"
    "00:00:00.000,effect,down,probe_a\n"
    "00:00:00.100,midi,101,64\n"
    "00:00:00.300,end\n"
    "EOF\n";

// A show the probe effects play: a score, a colour table and a start-up image.
void write_show(const std::string& dir) {
    // The pack is written as quild.dat in the data directory, the path APlainRunStartsNoFeature
    // expects the engine to load.
    ASSERT_TRUE(pack_write(dir + "/quild.dat", probe_show_members(kScore), nullptr));
}

void write_text(const std::string& path, const std::string& text) {
    // The temporary stream writes the text and closes the file at the end of the statement; binary
    // mode keeps bytes such as the WAV header unchanged.
    std::ofstream(path, std::ios::binary) << text;
}

// A second of silence as 16-bit mono 48 kHz WAV.
void write_silence(const std::string& path) {
    // 48,000 samples of 2 bytes give 96,000 data bytes; the header appended below is 44 bytes, the
    // size the ltc_out case compares against.
    const uint32_t samples = 48000, data = samples * 2;
    std::string wav = "RIFF";
    // u32 and u16 append each value's raw bytes in host order.
    auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts everything after this field: 36 more header bytes plus the 96,000 data
    // bytes.
    u32(36 + data);
    wav += "WAVEfmt ";
    // A 16-byte fmt chunk: PCM format 1, one channel, 48,000 Hz, 96,000 bytes a second, 2-byte
    // frames, 16 bits a sample.
    u32(16);
    u16(1);
    u16(1);
    u32(48000);
    u32(96000);
    u16(2);
    u16(16);
    wav += "data";
    u32(data);
    wav.append(data, '\0');
    write_text(path, wav);
}

// A missing file reads as an empty string, so the find and count checks fail instead of throwing.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A headless run on the virtual clock, with the settings a case adds.
RunSettings headless_run(const std::string& dir) {
    // Every other option keeps its default, and APlainRunStartsNoFeature requires those defaults
    // to start no feature.
    RunSettings settings;
    settings.data_dir = dir;
    settings.soundtrack = dir + "/none.mp3";
    settings.headless = true;
    settings.seek_cache = false;
    return settings;
}

// turn_on must switch on exactly its own feature, because the test demands started() return only
// that name; it may also write files the feature reads into the scratch directory.
struct FeatureCase {
    const char* feature;
    std::function<void(RunSettings&, const std::string& dir)> turn_on;
    // What the run left behind that shows the feature took part (may be empty).
    std::function<void(const std::string& dir)> check_after;
};

// Entries are matched to built_in_features by name; a null check_after means the case only
// requires the feature to start and the run to finish with status 0.
const FeatureCase kCases[] = {
    {"dump", [](RunSettings& s, const std::string& d) { s.dump_dir = d + "/frames"; },
     [](const std::string& d) {
         EXPECT_TRUE(std::filesystem::exists(d + "/frames/frame_000000.png"));
     }},
    {"cycle_log",
     [](RunSettings& s, const std::string& d) {
         // Looping with a frame cap lets the run pass the score's 300 ms end and still stop, and
         // the check looks for a line for cycle 1.
         s.cycle_log = d + "/cycles.log";
         s.loop = true;
         s.frames = 45;
     },
     [](const std::string& d) {
         EXPECT_NE(read_text(d + "/cycles.log").find("cycle 1: "), std::string::npos);
     }},
    {"recorder", [](RunSettings& s, const std::string& d) { s.record_file = d + "/record.txt"; },
     [](const std::string& d) {
         // The recorder's output must contain the score's midi event in the same comma-separated
         // form.
         EXPECT_NE(read_text(d + "/record.txt").find("midi,101,64"), std::string::npos);
     }},
    {"osc", [](RunSettings& s, const std::string&) { s.osc_port = 47311; }, nullptr},
    {"map",
     [](RunSettings& s, const std::string& d) {
         // The mapping line carries 101, the number kScore's midi event uses.
         write_text(d + "/show.map", "cc 1 101 -> fader,strobo\n");
         s.map_file = d + "/show.map";
     },
     nullptr},
    {"listen",
     [](RunSettings& s, const std::string& d) {
         // The listen source is the soundtrack, so the case writes one second of silence and plays
         // that in place of headless_run's none.mp3.
         write_silence(d + "/silence.wav");
         s.soundtrack = d + "/silence.wav";
         s.listen = "soundtrack";
     },
     nullptr},
    {"osc_out", [](RunSettings& s, const std::string&) { s.osc_out = "127.0.0.1:9"; }, nullptr},
    {"ltc_in",
     [](RunSettings& s, const std::string& d) {
         write_silence(d + "/silence.wav");
         s.ltc_in = d + "/silence.wav";
         // Clock inputs run in real time; a cap of three frames keeps the run brief.
         s.realtime = true;
         s.frames = 3;
     },
     nullptr},
    {"mtc_in",
     [](RunSettings& s, const std::string&) {
         s.mtc_in = true;
         s.realtime = true;
         s.frames = 3;
     },
     nullptr},
    {"link",
     [](RunSettings& s, const std::string&) {
         s.link_lead = true;
         s.realtime = true;
         s.frames = 3;
     },
     nullptr},
    {"sync_log", [](RunSettings& s, const std::string& d) { s.sync_log = d + "/sync.log"; },
     [](const std::string& d) {
         // One line per timeline frame: 0, 10, ... 300 ms at 100 frames a second.
         const std::string log = read_text(d + "/sync.log");
         EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 31);
     }},
    {"ltc_out", [](RunSettings& s, const std::string& d) { s.ltc_out = d + "/ltc.wav"; },
     [](const std::string& d) { EXPECT_GT(std::filesystem::file_size(d + "/ltc.wav"), 44u); }},
    {"mtc_out", [](RunSettings& s, const std::string&) { s.mtc_out = true; }, nullptr},
    {"stream",
     [](RunSettings& s, const std::string& d) {
         // The check expects the playlist to name the first segment after thirty real-time frames.
         s.stream_url = d + "/hls/index.m3u8";
         s.realtime = true;
         s.frames = 30;
     },
     [](const std::string& d) {
         EXPECT_NE(read_text(d + "/hls/index.m3u8").find("segment_00000.ts"), std::string::npos);
     }},
    // Without a PipeWire daemon it warns and the run plays on; with one, a
    // node lives for the run.
    {"pipewire", [](RunSettings& s, const std::string&) { s.pipewire_node = "quild_test"; },
     nullptr},
    {"outputs",
     [](RunSettings& s, const std::string& d) {
         // The corner pairs differ from the window's rectangle, and afterwards the file must come
         // back byte for byte unchanged.
         write_text(
             d + "/room.outputs",
             "output side\n  display 0 window 320x240\n  corners 10 0  320 0  310 240  0 230\n");
         s.outputs_file = d + "/room.outputs";
     },
     [](const std::string& d) {
         // Nothing moved: the file is left as it was.
         EXPECT_EQ(
             read_text(d + "/room.outputs"),
             "output side\n  display 0 window 320x240\n  corners 10 0  320 0  310 240  0 230\n");
     }},
    // The score puts no clip on a deck: the log is there, and empty.
    {"clips", [](RunSettings& s, const std::string& d) { s.clip_log = d + "/clips.log"; },
     [](const std::string& d) {
         EXPECT_TRUE(std::filesystem::exists(d + "/clips.log"));
         EXPECT_EQ(read_text(d + "/clips.log"), "");
     }},
};

// Lets the loop below skip a case whose feature this build leaves out instead of failing it.
bool has_feature(const char* name) {
    for (const Feature* feature : built_in_features())
        if (std::string(feature->name) == name) return true;
    return false;
}

// Reads only the settings, so it shows what build_show would start without building anything.
std::vector<std::string> started(const RunSettings& settings) {
    std::vector<std::string> names;
    for (const Feature* feature : wanted_features(settings)) names.emplace_back(feature->name);
    return names;
}

TEST(ShowBuilder, APlainRunStartsNoFeature) {
    test::ScratchDir dir("quild_builder");
    write_show(dir.path);
    const RunSettings settings = headless_run(dir.path);
    EXPECT_TRUE(started(settings).empty());
    ShowSetup setup;
    std::string error;
    ASSERT_TRUE(build_show(settings, RunKind::Play, setup, error)) << error;
    // build_show agrees with started(): nothing asked for, nothing started, no sink and no
    // rehearsal.
    EXPECT_TRUE(setup.features.empty());
    EXPECT_EQ(setup.backend.sink, nullptr);
    EXPECT_FALSE(setup.show.rehearse);
    EXPECT_EQ(setup.engine->pack.path, dir.path + "/quild.dat");
}

TEST(ShowBuilder, EveryFeatureOfTheBuildHasACaseHere) {
    // A feature added to the build without an entry in kCases fails here instead of going
    // untested.
    for (const Feature* feature : built_in_features()) {
        const bool found = std::any_of(
            std::begin(kCases), std::end(kCases),
            [&](const FeatureCase& c) { return std::string(c.feature) == feature->name; });
        EXPECT_TRUE(found) << feature->name << ": add a case to kCases";
    }
}

TEST(ShowBuilder, EachFeatureStartsWhenAskedAndPlaysTheRunToItsEnd) {
    for (const FeatureCase& c : kCases) {
        SCOPED_TRACE(c.feature);
        if (!has_feature(c.feature)) continue;  // left out of this build
        test::ScratchDir dir("quild_builder");
        write_show(dir.path);
        RunSettings settings = headless_run(dir.path);
        c.turn_on(settings, dir.path);
        // Exactly one name, so an option a case sets only as support, such as realtime or loop,
        // must not start a feature of its own.
        EXPECT_EQ(started(settings), std::vector<std::string>{c.feature});

        ShowSetup setup;
        std::string error;
        ASSERT_TRUE(build_show(settings, RunKind::Play, setup, error)) << error;
        ASSERT_EQ(setup.features.size(), 1u);
        // The probe effects replace the mixer's table after the build, so the score's probe_a
        // effect is one the table holds.
        setup.engine->mixer.effects = testing::probe_table();
        std::string choose_error;
        const platform::Backend* backend = choose_backend(settings, choose_error);
        ASSERT_NE(backend, nullptr) << choose_error;
        // Status 0 means the run reached its end with the feature running; only then are its files
        // checked.
        EXPECT_EQ(run_built_show(setup, *backend), 0);
        if (c.check_after) c.check_after(dir.path);
    }
}

TEST(ShowBuilder, AFeatureThatCannotStartNamesWhyAndLeavesNothingOpen) {
    test::ScratchDir dir("quild_builder");
    write_show(dir.path);
    RunSettings settings = headless_run(dir.path);
    // A feature that can start is paired with one whose map file does not exist.
    settings.sync_log = dir.path + "/sync.log";
    settings.map_file = dir.path + "/missing.map";
    ShowSetup setup;
    std::string error;
    EXPECT_FALSE(build_show(settings, RunKind::Play, setup, error));
    // The error names the unreadable file, and whichever feature had started is no longer in
    // setup.features.
    EXPECT_EQ(error, dir.path + "/missing.map: cannot be read");
    EXPECT_TRUE(setup.features.empty());
}

TEST(ShowBuilder, ARenderRunsAtItsFrameRateWithTheEncoderAsItsSink) {
    test::ScratchDir dir("quild_builder");
    write_show(dir.path);
    RunSettings settings = headless_run(dir.path);
    // headless off and live on are set so the test shows a render overriding both: the backend is
    // still headless and live keys stay off.
    settings.headless = false;
    settings.render_file = dir.path + "/show.mp4";
    settings.live = true;  // ignored: a render plays the score alone
    platform::NullSink encoder;
    ShowSetup setup;
    std::string error;
    // The encoder passed in becomes the backend's sink, and the render runs at 50 frames a second.
    ASSERT_TRUE(build_show(settings, RunKind::Render, setup, error, &encoder)) << error;
    EXPECT_EQ(setup.backend.fps, 50);
    EXPECT_EQ(setup.backend.sink, &encoder);
    EXPECT_FALSE(setup.engine->live.keys);
    EXPECT_FALSE(setup.show.rehearse);
    std::string choose_error;
    const platform::Backend* backend = choose_backend(settings, choose_error);
    ASSERT_NE(backend, nullptr);
    EXPECT_STREQ(backend->name, "headless");
}

}  // namespace
}  // namespace quild
