/*
 * Runs whole shows through the ShowRun fixture on the headless platform and checks exit status,
 * the order of platform calls and the engine's end state. In the outline, the splash frame and the
 * later timeline frames each appear as one "frames" line. The probe effect records when init
 * loaded and what each frame's advance saw. Cases cover display set-up and depth choice, failures
 * at each set-up, load and audio step, start and end entries, a stalled clock and live controller
 * input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/sequence.h"
#include "shell/show_fixture.h"

namespace quild {
namespace {

using platform::HeadlessOptions;
using platform::Message;
using platform::MessageKind;
using platform::SetupStep;
using testing::probe_record;
using testing::ShowRun;

using Lines = std::vector<std::string>;

// Every outline begins with these calls, ending with the frame timer and the hidden cursor.
const Lines kDisplaySetup = {"create_window",       "create_display",  "set_exclusive",
                             "set_display_mode 32", "create_surfaces", "attach_back_buffer",
                             "surface_pitch",       "set_timer 1 10",  "hide_cursor"};

// Takes the first list by value, so the caller's copy stays unchanged.
Lines concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(RunShow, FollowsTheStartUpOrderAndShutsDownInReverse) {
    HeadlessOptions headless;
    headless.midi_devices = 3;
    headless.refused_midi = {1};
    ShowRun show("00:00:00.000,effect,down,probe\n00:00:00.100,end\nEOF\n", headless);
    ASSERT_EQ(show.run(), 0);

    // Device 1 refuses to open, so only devices 0 and 2 are started and later closed. Audio is
    // freed before MIDI. Each open device is then stopped, reset and closed, in the order it was
    // opened.
    const Lines expected = concat(kDisplaySetup,
                                  {"frames",  // the splash frame; the message after it is dropped
                                   "midi_device_count 3",
                                   "midi_open 0",
                                   "midi_open 1 refused",
                                   "midi_open 2",
                                   "midi_start 0",
                                   "midi_start 2",
                                   "audio_init 44100",
                                   "audio_stream music.mp3",
                                   "audio_start",
                                   "audio_play",
                                   "audio_position 0",
                                   "frames",
                                   "audio_free",
                                   "midi_stop 0",
                                   "midi_reset 0",
                                   "midi_close 0",
                                   "midi_stop 2",
                                   "midi_reset 2",
                                   "midi_close 2"});
    EXPECT_EQ(show.outline(), expected);

    // Init ran after the splash frame and before the devices were opened.
    const Lines& log = show.platform.log();
    ASSERT_EQ(probe_record().loads, 1);
    ASSERT_GE(log.size(), probe_record().log_size_at_load + 1);
    // log_size_at_load is the log length when the probe loaded. The line before it is the splash
    // flip, and the line at it is the first MIDI call.
    EXPECT_EQ(log[probe_record().log_size_at_load - 1], "flip");
    EXPECT_EQ(log[probe_record().log_size_at_load], "midi_device_count 3");

    // Timeline frames at 0, 10, ..., 100 ms: the end frame is still shown.
    EXPECT_EQ(show.platform.frames_presented(), 1u + 11u);
    EXPECT_EQ(show.engine->clock.show_time, 100);
    EXPECT_EQ(show.engine->quit_state, kQuitRequested);
}

TEST(RunShow, ChoosesTheFirstDepthTheDisplayAccepts) {
    struct Case {
        std::set<int32_t> refused;
        int32_t preferred;
        int32_t mode;
        Lines tried;
    };
    // The preferred depth is tried first, then 32, 24 and 16, skipping the preferred one. For
    // example, preferring 24 with 24 refused falls back to 32. Modes 0, 1 and 2 stand for 32, 24
    // and 16 bits.
    const Case cases[] = {
        {{32}, 32, 1, {"set_display_mode 32 refused", "set_display_mode 24"}},
        {{32, 24},
         32,
         2,
         {"set_display_mode 32 refused", "set_display_mode 24 refused", "set_display_mode 16"}},
        {{}, 16, 2, {"set_display_mode 16"}},
        {{24}, 24, 0, {"set_display_mode 24 refused", "set_display_mode 32"}},
    };
    for (const Case& c : cases) {
        HeadlessOptions headless;
        headless.refused_depths = c.refused;
        ShowRun show("00:00:00.000,end\nEOF\n", headless);
        show.options.preferred_depth = c.preferred;
        ASSERT_EQ(show.run(), 0);
        EXPECT_EQ(show.engine->display_mode, c.mode);
        const int32_t bytes = c.mode == 0 ? 4 : c.mode == 1 ? 3 : 2;
        EXPECT_EQ(show.engine->surface_pitch, 640 * bytes);
        Lines tried;
        for (const std::string& line : show.platform.log()) {
            // rfind from position 0 works as a prefix test.
            if (line.rfind("set_display_mode", 0) == 0) tried.push_back(line);
        }
        EXPECT_EQ(tried, c.tried) << "preferred " << c.preferred;
    }
}

TEST(RunShow, EachFailingSetUpStepShowsItsMessageAndReturnsOne) {
    struct Case {
        SetupStep step;
        std::set<int32_t> refused_depths;
        const char* message;  // "" : no message box
    };
    // SetupStep::None with every depth refused makes the mode step fail. A failing window creation
    // has nothing to release or destroy, so it shows no message.
    const Case cases[] = {
        {SetupStep::CreateWindow, {}, ""},
        {SetupStep::CreateDisplay, {}, "DirectDrawCreate FAILED"},
        {SetupStep::SetExclusive, {}, "SetCooperativeLevel FAILED"},
        {SetupStep::None, {32, 24, 16}, "SetDisplayMode FAILED"},
        {SetupStep::CreateSurfaces, {}, "CreateSurface FAILED"},
        {SetupStep::AttachBackBuffer, {}, "GetAttachedSurface FAILED"},
        {SetupStep::SurfaceDesc, {}, "GetSurfaceDesc FAILED"},
        {SetupStep::SetTimer, {}, "SetTimer for FPS FAILED"},
    };
    for (const Case& c : cases) {
        HeadlessOptions headless;
        headless.failing_step = c.step;
        headless.refused_depths = c.refused_depths;
        ShowRun show("EOF\n", headless);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(show.run(), 1) << c.message;
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(show.platform.last_message_box(), c.message);
        const Lines& log = show.platform.log();
        if (*c.message) {
            // The message also goes to stderr, behind a fixed prefix and ending in a newline.
            EXPECT_EQ(err, std::string("ORVANE QUILD: ") + c.message + "\n");
            // Released, told, destroyed - and nothing after that.
            ASSERT_GE(log.size(), 3u);
            EXPECT_EQ(Lines(log.end() - 3, log.end()),
                      (Lines{"release_display", std::string("message_box ") + c.message,
                             "destroy_window"}));
        } else {
            EXPECT_EQ(log, Lines{"create_window refused"});
        }
        // In no failing case did init run.
        EXPECT_EQ(probe_record().loads, 0);
    }
}

TEST(RunShow, LoadFailuresEndTheRunAfterTheirPhaseWithStatusOne) {
    {  // no pack: ends after start, before any frame
        ShowRun show("EOF\n");
        // With no pack, the run stops right after display set-up, before the splash frame or any
        // device.
        show.engine->pack.path = "/nonexistent/quild.dat";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(show.run(), 1);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("quild: cannot open data pack", 0), 0u) << err;
        EXPECT_EQ(show.outline(), kDisplaySetup);
        EXPECT_EQ(probe_record().loads, 0);
    }
    {  // no colour table: ends after init, with the splash shown and no sound
        // A pack holding only the run file lets init run after the splash. Init then fails for
        // want of the colour table, before any MIDI or audio call.
        ShowRun show("EOF\n", {}, {{"quild\\run.txt", pack_bytes("EOF\n")}});
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(show.run(), 1);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "quild: " + show.engine->status.first_error + "\n");
        EXPECT_EQ(show.outline(), concat(kDisplaySetup, {"frames"}));
        EXPECT_EQ(probe_record().loads, 1);
    }
}

TEST(RunShow, EscapeDuringTheSplashStillLoadsThenEndsAtTheFirstMessage) {
    ShowRun show("EOF\n");
    // The Escape arrives during the splash, yet loading, the MIDI count and music start still
    // happen before the next message ends the show with status 0.
    show.platform.inject({MessageKind::KeyDown, platform::kKeyEscape}, 0);
    EXPECT_EQ(show.run(), 0);
    EXPECT_EQ(probe_record().loads, 1);
    EXPECT_EQ(show.platform.frames_presented(), 1u);
    EXPECT_EQ(show.outline(),
              concat(kDisplaySetup,
                     {"frames", "midi_device_count 0", "audio_init 44100", "audio_stream music.mp3",
                      "audio_start", "audio_play", "audio_position 0", "audio_free"}));
}

TEST(RunShow, AnEndAtZeroEndsOnTheSplashFrameAfterInitAndMusic) {
    ShowRun show("00:00:00.000,end\nEOF\n");
    EXPECT_EQ(show.run(), 0);
    EXPECT_EQ(probe_record().loads, 1);
    EXPECT_EQ(show.platform.frames_presented(), 1u);
    const Lines outline = show.outline();
    EXPECT_NE(std::find(outline.begin(), outline.end(), "audio_play"), outline.end());
    EXPECT_EQ(outline.back(), "audio_free");
}

// A score's own "start" before 0 plays from there frame by frame; only a start
// time asked for on the command line moves the show by seeking (a replay from
// far below 0 used to stall a fuzzed show).
TEST(RunShow, AStartEntryBeforeZeroPlaysFromThereWithoutASeek) {
    // From -10000 to 100 ms at 10 ms a frame comes to about 1,011 frames, so a seek would present
    // far fewer.
    ShowRun show("00:00:/0.000,start\n00:00:00.100,end\nEOF\n");  // '/' reads as -1: -10 s
    EXPECT_EQ(show.run(), 0);
    EXPECT_EQ(show.engine->clock.start_offset, -10000);
    EXPECT_GE(show.platform.frames_presented(), 1000u);
}

TEST(RunShow, AStartEntrySkipsEarlierEntriesAndPositionsTheMusic) {
    // 8 frames per second of virtual time: 125 ms per frame.
    HeadlessOptions headless;
    headless.fps = 8;
    ShowRun show(
        "00:00:11.000,value,cross_fade,77\n"
        "00:00:12.000,start\n"
        "00:00:00.000,effect,down,probe\n"
        "00:00:12.125,value,fader_outline,1\n"
        "00:00:12.250,end\n"
        "EOF\n",
        headless);
    EXPECT_EQ(show.run(), 0);
    // 2,116,800 is 12 × 44,100 × 4, the music position for the start at 12 s.
    EXPECT_EQ(show.platform.audio_position(), 2116800u);
    EXPECT_EQ(show.engine->mixer.state.cross_fade, 0);  // skipped, never applied
    EXPECT_EQ(show.engine->mixer.state.fader_outline, 1);
    // The timeline began at 12,000: the first frame recorded the variables then.
    const SequenceEntry* recorded = nullptr;
    for (const SequenceEntry* e = &show.engine->sequence.first; e != show.engine->sequence.end;
         e = e->next) {
        // The variable recorder's cross_fade entry holds the value in force when the timeline
        // began.
        if (std::string(e->argument) == "cross_fade,0") recorded = e;
    }
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->time, 12000);
    EXPECT_EQ(show.engine->clock.show_time, 12250);
}

TEST(RunShow, EndsOnTheFirstFrameTwentySecondsAfterAStartAtTenSeconds) {
    HeadlessOptions headless;
    headless.fps = 8;
    ShowRun show("00:00:10.000,start\n00:00:30.000,end\nEOF\n", headless);
    EXPECT_EQ(show.run(), 0);
    // 20,000 / 125 = 160 steps plus the frame at 0 gives 161 timeline frames.
    EXPECT_EQ(show.engine->clock.start_offset, 10000);
    EXPECT_EQ(show.engine->clock.show_time, 30000);
    // The splash frame, then timeline frames at 0, 125, ..., 20,000 ms.
    EXPECT_EQ(show.platform.frames_presented(), 1u + 161u);
}

TEST(RunShow, AudioFailuresAndTheFrameLimit) {
    {  // no audio output: status 1, MIDI devices closed again
        HeadlessOptions headless;
        // After refused audio init, audio is freed and the one MIDI device is stopped, reset and
        // closed.
        headless.refuse_audio_init = true;
        headless.midi_devices = 1;
        ShowRun show("EOF\n", headless);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(show.run(), 1);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("quild: ", 0), 0u);
        const Lines outline = show.outline();
        EXPECT_EQ(Lines(outline.end() - 5, outline.end()),
                  (Lines{"audio_init 44100 refused", "audio_free", "midi_stop 0", "midi_reset 0",
                         "midi_close 0"}));
    }
    {  // no soundtrack: a warning, the show runs silent up to the frame limit
        HeadlessOptions headless;
        headless.refuse_audio_stream = true;
        ShowRun show("EOF\n", headless);
        // The limit counts the splash frame: 5 frames in total.
        show.options.max_frames = 5;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(show.run(), 0);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("music.mp3"), std::string::npos) << err;
        EXPECT_EQ(show.platform.frames_presented(), 5u);
    }
}

TEST(RunShow, AStalledClockReachesTheEffectsAsTheLowByteOfTheTickCount) {
    ShowRun show("00:00:00.000,effect,down,probe\nEOF\n");
    show.options.max_frames = 5;
    auto* headless = &show.platform;
    // Adding 5190 ms during the frame at 20 makes the next frame land at 20 + 10 + 5190 = 5220.
    probe_record().on_advance = [headless](Engine& engine) {
        if (engine.clock.show_time == 20) headless->advance_clock(5190);
    };
    EXPECT_EQ(show.run(), 0);
    // Show times 0, 10, 20, then 5,200 ms later 5,220 (260 boundaries), 5,230.
    EXPECT_EQ(probe_record().advance_show_times, (std::vector<int32_t>{0, 10, 20, 5220}));
    // Effects get the tick count's low byte: 0 on the first frame, 0 for 0 -> 10, 1 for 10 -> 20,
    // and 260 % 256 = 4. The splash frame never advances, so only four values appear.
    EXPECT_EQ(probe_record().advance_ticks, (std::vector<int32_t>{0, 0, 1, 260 % 256}));
}

TEST(RunShow, LiveControllerEventsAreRecordedAndAppliedBeforeTheVariableRecorder) {
    HeadlessOptions headless;
    headless.midi_devices = 1;
    ShowRun show("00:00:00.000,effect,down,probe\n00:00:00.050,end\nEOF\n", headless);
    auto* platform = &show.platform;
    // Messages sent during the frame at 10 are drained on the next frame, at 20.
    probe_record().on_advance = [platform](Engine& engine) {
        const uint8_t cc[3] = {0xB2, 101, 64};
        const uint8_t note[3] = {0x92, 60, 100};
        if (engine.clock.show_time == 10) {
            platform->send_midi(0, note, 3);
            platform->send_midi(0, cc, 3);
        }
    };
    EXPECT_EQ(show.run(), 0);
    std::vector<std::string> late;  // entries after the first frame; the note is ignored
    for (const SequenceEntry* e = &show.engine->sequence.first; e != show.engine->sequence.end;
         e = e->next) {
        if (e->time > 0) {
            late.push_back(std::to_string(e->time) + "," + e->name + "," + e->argument);
        }
    }
    // Drained on the next frame (20): recorded as "midi", applied, and the fader
    // change recorded by the variable recorder in that same frame. Entries
    // recorded at one time keep the order they were made in.
    EXPECT_EQ(late,
              (std::vector<std::string>{"20,midi,101,64", "20,value,cross_fade,128", "50,end,"}));
    // The applied controller change leaves cross_fade at 128.
    EXPECT_EQ(show.engine->mixer.state.cross_fade, 128);
}

}  // namespace
}  // namespace quild
