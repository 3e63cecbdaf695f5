/*
 * Tests the per-frame shell layer: tick counting, window_proc's handling of each message kind, and
 * frame timing on a headless display. Rig builds an engine the way a run does, and each test
 * drives window_proc one message at a time, through Rig::pump or directly. Each test then checks
 * engine state, the show clock and the headless platform's call log. Log comparisons start from
 * the log size taken after construction, so set-up calls are left out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "show/engine.h"
#include "events/sequence.h"
#include "platform/headless/headless_platform.h"
#include "shell/shell.h"

namespace quild {
namespace {

using platform::FlipResult;
using platform::HeadlessOptions;
using platform::HeadlessPlatform;
using platform::Message;
using platform::MessageKind;

// Each expected count is now/20 minus last/20 in integer division. For example, 59 -> 100 gives 5
// - 2 = 3, and 20 -> 5220 gives 261 - 1 = 260. A last of -1 marks the first timeline frame and
// yields 0.
TEST(TickCount, CountsTwentyMillisecondBoundariesCrossed) {
    struct Case {
        int32_t last, now, ticks;
    };
    const Case cases[] = {
        {-1, 12345, 0},                                 // first timeline frame
        {39, 41, 1},                                    // 2 ms, but a boundary
        {41, 59, 0},    {59, 100, 3}, {20, 5220, 260},  // a 5,200 ms stall
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tick_count(c.last, c.now), c.ticks) << c.last << " -> " << c.now;
    }
}

// An engine on a headless display, set up the way the run sets it up.
struct Rig {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    HeadlessPlatform platform;

    // The engine points at the platform before frames are allocated and the display is set up, as
    // in the run. A nonzero setup_display result fails the test.
    explicit Rig(HeadlessOptions options = {}) : platform(with_log(std::move(options))) {
        engine->platform = &platform;
        allocate_frames(*engine);
        EXPECT_EQ(setup_display(*engine, platform), 0);
    }
    // Fetches the next message and hands it to the window procedure.
    void pump() {
        Message msg;
        // ASSERT_TRUE ends the calling test when the clock has no message, so window_proc never
        // gets an unfilled Message.
        ASSERT_TRUE(platform.clock().get_message(msg));
        window_proc(*engine, platform, msg);
    }
    static HeadlessOptions with_log(HeadlessOptions o) {
        // Logging is forced on so that tests can compare the exact sequence of platform calls.
        o.log_calls = true;
        return o;
    }
};

TEST(FrameTick, TheClockStartsAfterTheSplashAndSurvivesTheMillisecondWrap) {
    HeadlessOptions options;
    options.clock_start = 0xFFFFFFFFu - 25;  // wraps between the 3rd and 4th frame
    Rig rig(options);
    Engine& e = *rig.engine;
    // The offset puts the first timeline frame at 10000, past the entry at 0; the entry at 10020
    // falls on the third timeline frame.
    e.clock.start_offset = 10000;
    load_sequence_text(e.sequence, "00:00:00.000,zero\n00:00:10.020,later\nEOF\n");

    rig.pump();  // splash frame: nothing of the timeline
    EXPECT_EQ(e.splash_pending, 0);
    EXPECT_FALSE(e.clock.started);
    EXPECT_EQ(e.clock.show_time, 0);
    EXPECT_EQ(e.sequence.first.fired, 0);

    std::vector<int32_t> times;
    for (int i = 0; i < 5; ++i) {
        rig.pump();
        times.push_back(e.clock.show_time);
    }
    // The times step by exactly 10 across the wrap of the 32-bit millisecond counter.
    EXPECT_EQ(times, (std::vector<int32_t>{10000, 10010, 10020, 10030, 10040}));
    EXPECT_EQ(e.clock.last_show_time, 10040);
    EXPECT_EQ(e.sequence.first.fired, 1);
    EXPECT_EQ(e.sequence.first.next->fired, 1);
}

TEST(FrameTick, EndTimeEndsTheShowAfterTheFrameIsPresented) {
    struct Case {
        int32_t end_time;
        int32_t frames_until_quit;  // counting the splash frame; 0: never
    };
    // End 0 quits on the splash frame itself, and -1 never quits, which the loop's 50-frame cap
    // bounds. End 30 quits on the fifth frame.
    const Case cases[] = {{0, 1}, {-1, 0}, {30, 5}};  // 0, 10, 20, 30 after the splash
    for (const Case& c : cases) {
        Rig rig;
        Engine& e = *rig.engine;
        e.clock.end_time = c.end_time;
        int32_t frames = 0;
        while (e.quit_state == 0 && frames < 50) {
            rig.pump();
            ++frames;
        }
        if (c.frames_until_quit == 0) {
            EXPECT_EQ(e.quit_state, 0) << "no end entry";
        } else {
            EXPECT_EQ(frames, c.frames_until_quit) << "end " << c.end_time;
        }
        // Presented frames match the pumped frames, so the frame that sets quit_state is still
        // flipped.
        EXPECT_EQ(rig.platform.frames_presented(), uint64_t(frames));
    }
}

TEST(WindowProc, HandlesEachMessageKind) {
    struct Case {
        Message msg;
        int32_t result;
        uint8_t quit_state;
        std::vector<std::string> calls;
    };
    // Escape sets quit_state 2, and so does a code whose low byte matches it. Other keys and
    // system commands return 0 and change nothing. SetCursor returns 1 after hiding the cursor.
    // Destroy releases the display and posts quit 0.
    const Case cases[] = {
        {{MessageKind::KeyDown, platform::kKeyEscape}, 0, 2, {}},
        {{MessageKind::KeyDown, 0x011B}, 0, 2, {}},  // only the low byte counts
        {{MessageKind::KeyDown, 'Q'}, 0, 0, {}},
        {{MessageKind::SysCommand, platform::kScClose}, 0, 0, {}},
        {{MessageKind::SysCommand, platform::kScScreensave}, 0, 0, {}},
        {{MessageKind::SysCommand, 0xF020}, 0, 0, {}},
        {{MessageKind::SetCursor, 0}, 1, 0, {"hide_cursor"}},
        {{MessageKind::NcActivate, 0}, 0, 0, {}},
        {{MessageKind::Activate, 0}, 0, 0, {}},
        {{MessageKind::Timer, 2}, 0, 0, {}},  // not the frame timer
        {{MessageKind::Destroy, 0}, 0, 0, {"release_display", "post_quit 0"}},
    };
    for (const Case& c : cases) {
        Rig rig;
        // A fresh Rig per case keeps one message's calls apart from the others.
        std::size_t before = rig.platform.log().size();
        EXPECT_EQ(window_proc(*rig.engine, rig.platform, c.msg), c.result) << int(c.msg.kind);
        EXPECT_EQ(rig.engine->quit_state, c.quit_state) << int(c.msg.kind);
        std::vector<std::string> calls(rig.platform.log().begin() + long(before),
                                       rig.platform.log().end());
        EXPECT_EQ(calls, c.calls) << int(c.msg.kind);
    }
}

TEST(WindowProc, FrameTimerLocksRunsUnlocksAndFlipsEvenWhenTheLockFails) {
    struct Case {
        const char* name;
        HeadlessOptions options;
        bool frame_ran;
        std::vector<std::string> calls;
        uint64_t presented;
    };
    // Each list names which call, counted from 0, misbehaves: the first lock, the first flip, or
    // the first two flips.
    HeadlessOptions lock_fails, null_lock, lost, lost_unrestorable, busy;
    lock_fails.failing_locks = {0};
    null_lock.null_locks = {0};
    lost.lost_flips = {0};
    lost_unrestorable.lost_flips = {0};
    lost_unrestorable.restore_fails = true;
    busy.busy_flips = {0, 1};
    // A failed lock skips the frame and the unlock, while a null address still unlocks; a flip
    // follows either way. A lost flip is restored and counts no presented frame. Busy flips are
    // retried until one succeeds.
    const Case cases[] = {
        {"normal", {}, true, {"lock", "unlock", "flip"}, 1},
        {"lock fails", lock_fails, false, {"lock failed", "flip"}, 1},
        {"no address", null_lock, false, {"lock", "unlock", "flip"}, 1},
        {"lost", lost, true, {"lock", "unlock", "flip lost", "restore"}, 0},
        {"lost for good",
         lost_unrestorable,
         true,
         {"lock", "unlock", "flip lost", "restore failed"},
         0},
        {"still drawing", busy, true, {"lock", "unlock", "flip busy", "flip busy", "flip"}, 1},
    };
    for (const Case& c : cases) {
        Rig rig(c.options);
        std::size_t before = rig.platform.log().size();
        window_proc(*rig.engine, rig.platform, {MessageKind::Timer, platform::kFrameTimerId});
        std::vector<std::string> calls(rig.platform.log().begin() + long(before),
                                       rig.platform.log().end());
        EXPECT_EQ(calls, c.calls) << c.name;
        // The first timer frame is the splash frame, so splash_pending reaching 0 shows the frame
        // body ran.
        EXPECT_EQ(rig.engine->splash_pending == 0, c.frame_ran) << c.name;
        EXPECT_EQ(rig.platform.frames_presented(), c.presented) << c.name;
    }
}

TEST(WindowProc, AMissedFrameIsCaughtUpByTheNext) {
    HeadlessOptions options;
    // Lock calls 0 to 2 belong to the splash and the frames at 0 and 10.
    options.failing_locks = {3, 4, 5};  // timeline frames 3-5 (the surface is away)
    Rig rig(options);
    Engine& e = *rig.engine;
    load_sequence_text(e.sequence, "00:00:00.030,a\n00:00:00.040,b\n00:00:00.045,c\nEOF\n");
    for (int i = 0; i < 6; ++i) rig.pump();
    EXPECT_EQ(e.clock.show_time, 10);  // splash, 0, 10, then three missed frames
    EXPECT_EQ(e.sequence.first.fired, 0);
    rig.pump();
    // The next frame jumps straight from 10 to 50, so the entries at 30, 40 and 45 all fire in
    // that one frame.
    EXPECT_EQ(e.clock.show_time, 50);
    int fired = 0;
    for (SequenceEntry* s = &e.sequence.first; s != e.sequence.end; s = s->next) fired += s->fired;
    EXPECT_EQ(fired, 3 + 5);  // the three due entries and the five recorded variables
}

}  // namespace
}  // namespace quild
