/*
 * Exercises the headless platform, which runs display, clock, message queue, MIDI and audio in
 * memory, and whose HeadlessOptions make chosen calls fail on cue. Most tests first call bring_up,
 * which runs the display setup steps in order and arms the frame timer so get_message has timer
 * messages to deliver. The virtual clock moves only when a timer message is taken, which keeps
 * every time deterministic. Frames from a successful flip go to a FrameSink, and a sink that fails
 * ends the message loop.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/frame_sink.h"
#include "platform/headless/headless_platform.h"
#include "support/surface_fixture.h"

namespace quild::platform {
namespace {

using test::test_surface;

// Brings the headless display up to a locked-and-flippable state.
void bring_up(HeadlessPlatform& p, int32_t bits) {
    ASSERT_TRUE(p.display().create_window());
    ASSERT_TRUE(p.display().create_display());
    ASSERT_TRUE(p.display().set_exclusive());
    ASSERT_TRUE(p.display().set_display_mode(640, 480, bits));
    ASSERT_TRUE(p.display().create_surfaces());
    ASSERT_TRUE(p.display().attach_back_buffer());
    ASSERT_TRUE(p.clock().set_timer(kFrameTimerId, 10));
}

TEST(HeadlessClock, TimerMessagesAdvanceTheVirtualClockByTheFrameStep) {
    struct Case {
        int32_t fps;
        uint32_t start;
        std::vector<uint32_t> times;  // time_ms() after each timer message
    };
    // Timer n lands at n × 1000 / fps rather than adding a rounded step: at 30 fps the third is
    // 3000 / 30 = 100, not 3 × 33 = 99. From 0xFFFFFFF0 the second step gives 0xFFFFFFFA + 10 =
    // 2^32 + 4, stored as 4.
    const Case cases[] = {
        {100, 0, {10, 20, 30}},
        {30, 0, {33, 66, 100}},                    // no drift: timer n is at n * 1000 / fps
        {100, 0xFFFFFFF0u, {0xFFFFFFFAu, 4, 14}},  // wraps at 2^32
    };
    for (const Case& c : cases) {
        HeadlessOptions options;
        options.fps = c.fps;
        options.clock_start = c.start;
        HeadlessPlatform p(options);
        bring_up(p, 32);
        EXPECT_EQ(p.clock().time_ms(), c.start);
        for (uint32_t expected : c.times) {
            Message msg;
            ASSERT_TRUE(p.clock().get_message(msg));
            EXPECT_EQ(msg.kind, MessageKind::Timer);
            EXPECT_EQ(msg.param, kFrameTimerId);
            EXPECT_EQ(p.clock().time_ms(), expected) << "fps " << c.fps;
        }
    }
}

// Standing in for a window's real clock: the shell sees no virtual clock,
// yet time still moves with each timer message.
TEST(HeadlessClock, AHiddenVirtualClockStillMovesPerTimerMessage) {
    HeadlessOptions options;
    options.hide_virtual_clock = true;
    HeadlessPlatform p(options);
    bring_up(p, 32);
    // virtual_fps reports 0, yet each timer message still moves time by the default 10 ms step.
    EXPECT_EQ(p.clock().virtual_fps(), 0);
    Message msg;
    ASSERT_TRUE(p.clock().get_message(msg));
    EXPECT_EQ(p.clock().time_ms(), 10u);
}

TEST(HeadlessMessages, InjectedMessagesComeBeforeTheirTimerAndQuitEndsTheLoop) {
    HeadlessPlatform p;
    bring_up(p, 32);
    // The count 2 holds KeyDown back until two timer messages have come, and it arrives before the
    // third; SysCommand, given no count, comes before the first timer.
    p.inject({MessageKind::KeyDown, kKeyEscape}, 2);
    p.inject({MessageKind::SysCommand, kScClose});
    std::vector<MessageKind> kinds;
    Message msg;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(p.clock().get_message(msg));
        kinds.push_back(msg.kind);
    }
    EXPECT_EQ(kinds, (std::vector<MessageKind>{MessageKind::SysCommand, MessageKind::Timer,
                                               MessageKind::Timer, MessageKind::KeyDown}));
    // Two timers put the clock at 20; advance_clock adds 5200 without any message.
    p.advance_clock(5200);
    EXPECT_EQ(p.clock().time_ms(), 20u + 5200u);

    // Destroying the window posts Destroy; the quit message then ends the loop.
    p.display().destroy_window();
    ASSERT_TRUE(p.clock().get_message(msg));
    EXPECT_EQ(msg.kind, MessageKind::Destroy);
    p.clock().post_quit(0);
    EXPECT_FALSE(p.clock().get_message(msg));
    EXPECT_FALSE(p.clock().get_message(msg));
}

TEST(HeadlessDisplay, RefusalsLockFailuresAndLostSurfacesFollowTheHooks) {
    HashSink sink;
    HeadlessOptions options;
    // Hooks name call indices from 0: lock 0 gives the back buffer, lock 1 fails, lock 2 succeeds
    // with null pixels, flip 0 is SurfaceLost, flip 1 StillDrawing and flip 2 Ok.
    options.refused_depths = {32};
    options.pitch = 2048;
    options.failing_locks = {1};
    options.null_locks = {2};
    options.lost_flips = {0};
    options.busy_flips = {1};
    options.sink = &sink;
    HeadlessPlatform p(options);
    ASSERT_TRUE(p.display().create_window());
    ASSERT_TRUE(p.display().create_display());
    ASSERT_TRUE(p.display().set_exclusive());
    EXPECT_FALSE(p.display().set_display_mode(640, 480, 32));
    EXPECT_FALSE(p.display().set_display_mode(800, 600, 24));
    ASSERT_TRUE(p.display().set_display_mode(640, 480, 24));
    ASSERT_TRUE(p.display().create_surfaces());
    int32_t pitch = 0;
    ASSERT_TRUE(p.display().surface_pitch(pitch));
    EXPECT_EQ(pitch, 2048);
    // The back buffer is pitch × height, 2048 × 480 bytes.
    EXPECT_EQ(p.back_buffer().size(), 2048u * 480u);

    uint8_t* pixels = nullptr;
    EXPECT_TRUE(p.display().lock(pixels));
    EXPECT_EQ(pixels, p.back_buffer().data());
    EXPECT_FALSE(p.display().lock(pixels));
    EXPECT_TRUE(p.display().lock(pixels));
    EXPECT_EQ(pixels, nullptr);

    EXPECT_EQ(p.display().flip(), FlipResult::SurfaceLost);
    EXPECT_EQ(p.display().flip(), FlipResult::StillDrawing);
    EXPECT_EQ(p.display().flip(), FlipResult::Ok);
    EXPECT_TRUE(p.display().restore());
    // Only the Ok flip counts as presented and reaches the sink.
    EXPECT_EQ(p.frames_presented(), 1u);
    EXPECT_EQ(sink.hashes().size(), 1u);
}

TEST(HeadlessDisplay, EachSetupStepCanBeRefused) {
    const SetupStep steps[] = {SetupStep::CreateWindow,     SetupStep::CreateDisplay,
                               SetupStep::SetExclusive,     SetupStep::CreateSurfaces,
                               SetupStep::AttachBackBuffer, SetupStep::SurfaceDesc,
                               SetupStep::SetTimer};
    for (SetupStep step : steps) {
        HeadlessOptions options;
        options.failing_step = step;
        HeadlessPlatform p(options);
        int32_t pitch = 0;
        // The chain stops at the first false, so whichever step is set to fail makes the whole
        // result false.
        bool all = p.display().create_window() && p.display().create_display() &&
                   p.display().set_exclusive() && p.display().set_display_mode(640, 480, 16) &&
                   p.display().create_surfaces() && p.display().attach_back_buffer() &&
                   p.display().surface_pitch(pitch) && p.clock().set_timer(1, 10);
        EXPECT_FALSE(all) << int(step);
    }
}

// A sink that fails on its second frame.
class FailingSink : public FrameSink {
  public:
    // index counts frames from 0, so only the first frame is accepted.
    bool frame(const uint8_t*, int32_t, int32_t, uint64_t index) override { return index == 0; }
};

TEST(HeadlessDisplay, AFailingSinkEndsTheMessageLoop) {
    FailingSink sink;
    HeadlessOptions options;
    options.sink = &sink;
    HeadlessPlatform p(options);
    bring_up(p, 32);
    Message msg;
    // The failed second flip still returns Ok; the failure shows in sink_failed, and get_message
    // then returns false.
    EXPECT_EQ(p.display().flip(), FlipResult::Ok);
    EXPECT_TRUE(p.clock().get_message(msg));
    EXPECT_EQ(p.display().flip(), FlipResult::Ok);
    EXPECT_TRUE(p.sink_failed());
    EXPECT_FALSE(p.clock().get_message(msg));
}

TEST(HeadlessMidi, MessagesReachOnlyOpenStartedDevices) {
    struct Seen {
        std::vector<std::vector<uint8_t>> messages;
    } seen;
    // The device index is put in front of the bytes so the test can see which device each message
    // came from.
    auto callback = [](void* user, uint32_t device, const uint8_t* bytes, uint32_t length) {
        auto* s = static_cast<Seen*>(user);
        std::vector<uint8_t> m(bytes, bytes + length);
        m.insert(m.begin(), uint8_t(device));
        s->messages.push_back(m);
    };
    HeadlessOptions options;
    options.midi_devices = 2;
    // Device 1 refuses to open and device 2 does not exist; only the send on device 0 between
    // start_input and stop_input reaches the callback.
    options.refused_midi = {1};
    HeadlessPlatform p(options);
    EXPECT_EQ(p.midi().input_count(), 2u);
    const uint8_t cc[3] = {0xB0, 101, 64};
    EXPECT_TRUE(p.midi().open_input(0, callback, &seen));
    EXPECT_FALSE(p.midi().open_input(1, callback, &seen));
    EXPECT_FALSE(p.midi().open_input(2, callback, &seen));
    p.send_midi(0, cc, 3);  // open, not started
    p.midi().start_input(0);
    p.send_midi(0, cc, 3);
    p.send_midi(1, cc, 3);
    p.midi().stop_input(0);
    p.send_midi(0, cc, 3);
    ASSERT_EQ(seen.messages.size(), 1u);
    EXPECT_EQ(seen.messages[0], (std::vector<uint8_t>{0, 0xB0, 101, 64}));
}

TEST(HeadlessAudio, CallsAreRecordedAndRefusalsHonoured) {
    HeadlessOptions options;
    options.log_calls = true;
    options.refuse_audio_stream = true;
    HeadlessPlatform p(options);
    // With log_calls each call leaves one line in the log, a refused stream marked as refused;
    // set_position is still recorded after the refusal, while audio_playing stays false.
    EXPECT_TRUE(p.audio().init(44100));
    EXPECT_FALSE(p.audio().open_stream("music.mp3"));
    p.audio().start();
    p.audio().play();
    p.audio().set_position(2116800);
    EXPECT_EQ(p.audio_position(), 2116800u);
    EXPECT_FALSE(p.audio_playing());
    EXPECT_EQ(p.log(),
              (std::vector<std::string>{"audio_init 44100", "audio_stream music.mp3 refused",
                                        "audio_start", "audio_play", "audio_position 2116800"}));
    HeadlessOptions refuse;
    refuse.refuse_audio_init = true;
    HeadlessPlatform q(refuse);
    EXPECT_FALSE(q.audio().init(44100));
}

// ---------------------------------------------------------------- sinks

TEST(HashSink, HashesTheVisiblePixelsOnly) {
    std::vector<uint8_t> a = test_surface(1, 2048);
    std::vector<uint8_t> b = a;
    // The test takes bytes 1920 onward of each 2048-byte row as padding, so flipping them must
    // leave the hash unchanged, while one bit of byte 1919 on row 479 changes it.
    for (int32_t y = 0; y < 480; ++y) b[std::size_t(y) * 2048 + 1920] ^= 0xFF;  // padding only
    std::vector<uint8_t> c = a;
    c[std::size_t(479) * 2048 + 1919] ^= 1;  // last visible byte
    HashSink sink;
    sink.frame(a.data(), 2048, 1, 0);
    sink.frame(b.data(), 2048, 1, 1);
    sink.frame(c.data(), 2048, 1, 2);
    ASSERT_EQ(sink.hashes().size(), 3u);
    EXPECT_EQ(sink.hashes()[0], sink.hashes()[1]);
    EXPECT_NE(sink.hashes()[0], sink.hashes()[2]);
    // FNV-1a 64 of nothing visible would be the offset basis; a real surface differs.
    EXPECT_NE(sink.hashes()[0], 0xCBF29CE484222325ull);
}

}  // namespace
}  // namespace quild::platform
