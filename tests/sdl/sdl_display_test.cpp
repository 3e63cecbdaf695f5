// The SDL display, message loop and timer on SDL's dummy video driver
// (no X server needed); tests/scripts/window.sh covers a real X display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_platform.h"

namespace quild::platform {
namespace {

class SdlDisplay : public ::testing::Test {
  protected:
    // Runs before each test, so every platform opened here uses SDL's dummy video driver and the
    // software renderer, with no display server involved.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
    }

    // Runs the display set-up steps in the order the shell calls them: window, display, exclusive
    // mode, 640 x 480 mode, surfaces, back buffer. Each step is checked with EXPECT rather than
    // ASSERT, so a failing step is reported but the platform is still returned. Message boxes are
    // off, so errors go to stderr instead of blocking on a dialog.
    std::unique_ptr<Platform> open(bool window, int32_t bits, ScaleMode scale = ScaleMode::Fit) {
        SdlOptions options;
        options.window = window;
        options.scale = scale;
        options.message_boxes = false;
        auto platform = make_sdl_platform(options);
        EXPECT_TRUE(platform->display().create_window());
        EXPECT_TRUE(platform->display().create_display());
        EXPECT_TRUE(platform->display().set_exclusive());
        EXPECT_TRUE(platform->display().set_display_mode(640, 480, bits));
        EXPECT_TRUE(platform->display().create_surfaces());
        EXPECT_TRUE(platform->display().attach_back_buffer());
        return platform;
    }
};

// Red ramps 0..255 across x and green 0..255 down y, while blue is the low byte of x ^ y, so
// almost no two pixels match. For example, (320, 240) gives red 81600 / 639 = 127, green 61200 /
// 479 = 127 and blue 0x140 ^ 0xF0 = 0x1B0, masked to 0xB0.
uint32_t test_pixel(int x, int y) {
    return static_cast<uint32_t>((x * 255 / 639) << 16 | (y * 255 / 479) << 8 | ((x ^ y) & 0xFF));
}

// Writes the test pattern in the surface layout of each depth.
void write_pattern(uint8_t* surface, int32_t pitch, int32_t bits) {
    for (int y = 0; y < 480; ++y) {
        uint8_t* row = surface + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < 640; ++x) {
            const uint32_t p = test_pixel(x, y);
            const uint8_t r = p >> 16, g = p >> 8, b = p;
            // At 32 bits the 0x00RRGGBB word is copied in native byte order. At 24 bits the bytes
            // are written as B, G, R. At 16 bits the pixel is packed as RGB565 and stored low byte
            // first.
            if (bits == 32) {
                std::memcpy(row + x * 4, &p, 4);
            } else if (bits == 24) {
                row[x * 3] = b, row[x * 3 + 1] = g, row[x * 3 + 2] = r;
            } else {
                // Low byte: green bits 2..4 in its top three bits and the top five bits of blue
                // below them. The high byte takes the top five bits of red and the top three bits
                // of green.
                row[x * 2] = static_cast<uint8_t>(((g & 0xFC) << 3) | (b >> 3));
                row[x * 2 + 1] = static_cast<uint8_t>((r & 0xF8) | (g >> 5));
            }
        }
    }
}

TEST_F(SdlDisplay, EachDepthShowsWhatWasWrittenToTheBackBuffer) {
    const struct {
        int32_t bits;
        int32_t min_pitch;
        uint32_t mask;  // the colour bits the depth keeps
    } cases[] = {{32, 2560, 0xFFFFFF}, {24, 1920, 0xFFFFFF}, {16, 1280, 0xF8FCF8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        auto platform = open(false, c.bits);
        int32_t pitch = 0;
        ASSERT_TRUE(platform->display().surface_pitch(pitch));
        EXPECT_GE(pitch, c.min_pitch);
        uint8_t* pixels = nullptr;
        ASSERT_TRUE(platform->display().lock(pixels));
        ASSERT_NE(pixels, nullptr);
        write_pattern(pixels, pitch, c.bits);
        platform->display().unlock();
        EXPECT_EQ(platform->display().flip(), FlipResult::Ok);

        std::vector<uint32_t> shown;
        // Reads back what was presented as 640 x 480 words, row by row. These are compared with
        // test_pixel's 0xRRGGBB layout under the depth's mask, so every depth must convert to the
        // same colours.
        ASSERT_TRUE(read_presented_frame(*platform, shown));
        int wrong = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const uint32_t want = test_pixel(x, y) & c.mask;
                if ((shown[y * 640 + x] & c.mask) != want) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(SdlDisplay, RefusesOtherSizesAndDepthsAndKeepsTheLastGoodMode) {
    auto platform = open(true, 24);
    // Both refusals must leave the 24-bit mode in place. A pitch of at least 1920 but under 2560
    // shows the surface still uses 3 bytes per pixel.
    EXPECT_FALSE(platform->display().set_display_mode(640, 480, 8));
    EXPECT_FALSE(platform->display().set_display_mode(800, 600, 32));
    int32_t pitch = 0;
    ASSERT_TRUE(platform->display().surface_pitch(pitch));
    EXPECT_GE(pitch, 1920);
    EXPECT_LT(pitch, 2560);

    // With message boxes off (as here) the text still reaches stderr.
    ::testing::internal::CaptureStderr();
    platform->display().message_box("ORVANE QUILD", "SetTimer for FPS FAILED");
    // Only the text reaches stderr, with a "quild: " prefix; the title is not written.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quild: SetTimer for FPS FAILED\n");
}

TEST_F(SdlDisplay, NeverMoreThanOneTimerMessagePending) {
    auto platform = open(true, 32);
    ASSERT_TRUE(platform->clock().set_timer(1, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    SDL_PumpEvents();
    // Exactly one user event is pending after 60 ms, even though the timer has had time to fire
    // more than once.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT), 1);
    Message msg;
    int timers = 0;
    // Drain what is queued (window events of the new window, the timer).
    while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        // Each queued event is turned into a shell message until SDL's queue is empty. The single
        // timer message among them carries the id 1 given to set_timer.
        ASSERT_TRUE(platform->clock().get_message(msg));
        if (msg.kind == MessageKind::Timer) {
            ++timers;
            EXPECT_EQ(msg.param, 1u);
        }
    }
    EXPECT_EQ(timers, 1);
    // Once taken, the timer fires again.
    do {
        ASSERT_TRUE(platform->clock().get_message(msg));
    } while (msg.kind != MessageKind::Timer);
    // After post_quit, get_message returns false, which is how the shell's loop ends.
    platform->clock().post_quit(0);
    EXPECT_FALSE(platform->clock().get_message(msg));
}

// Skips message kinds that SDL's window set-up produces on its own, so a test sees only the
// message its pushed event caused.
Message next_interesting(Platform& platform) {
    Message msg;
    do {
        EXPECT_TRUE(platform.clock().get_message(msg));
    } while (msg.kind == MessageKind::Other || msg.kind == MessageKind::Activate ||
             msg.kind == MessageKind::NcActivate || msg.kind == MessageKind::SetCursor);
    return msg;
}

// Only the key symbol is set, with no scancode or window id, so the platform must map keys from
// the symbol alone.
void push_key(SDL_Keycode sym) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    SDL_PushEvent(&event);
}

void push_close() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
}

TEST_F(SdlDisplay, KeysAndCloseRequestsBecomeShellMessages) {
    {
        auto platform = open(false, 32);
        push_key(SDLK_ESCAPE);
        push_key(SDLK_q);
        // In full screen, a close request becomes SysCommand with kScClose, and the display must
        // survive it; a lock afterwards still succeeds. Lower-case q arrives as 'Q'.
        push_close();  // full screen: a system close command, which the shell swallows
        Message msg = next_interesting(*platform);
        EXPECT_EQ(msg.kind, MessageKind::KeyDown);
        EXPECT_EQ(msg.param, kKeyEscape);
        msg = next_interesting(*platform);
        EXPECT_EQ(msg.kind, MessageKind::KeyDown);
        EXPECT_EQ(msg.param, static_cast<uint32_t>('Q'));
        msg = next_interesting(*platform);
        EXPECT_EQ(msg.kind, MessageKind::SysCommand);
        EXPECT_EQ(msg.param, kScClose);
        uint8_t* pixels = nullptr;
        EXPECT_TRUE(platform->display().lock(pixels));  // the display is still there
        platform->display().unlock();
    }
    {
        auto platform = open(true, 32);
        // In a window, a close request becomes Destroy, and the surfaces go with it: lock fails
        // and flip reports SurfaceLost.
        push_close();  // a window: closing destroys it
        const Message msg = next_interesting(*platform);
        EXPECT_EQ(msg.kind, MessageKind::Destroy);
        uint8_t* pixels = nullptr;
        EXPECT_FALSE(platform->display().lock(pixels));
        EXPECT_EQ(platform->display().flip(), FlipResult::SurfaceLost);
    }
}

// The one window open (the display keeps it to itself).
SDL_Window* only_window() {
    SDL_Window* found = nullptr;
    // Scans window ids 1 to 999 and keeps the last window found. This is correct only while the
    // platform has opened a single window.
    for (uint32_t id = 1; id < 1000; ++id) {
        if (SDL_Window* window = SDL_GetWindowFromID(id)) found = window;
    }
    return found;
}

void push_motion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

TEST_F(SdlDisplay, PointerPositionsArePicturePixelsThroughTheLetterbox) {
    // A 1000 x 500 window: fit puts the picture at 167,0 in 666 x 500; a whole
    // factor of 1 at 180,10 in 640 x 480.
    struct Case {
        ScaleMode scale;
        int x, y;
        int32_t want_x, want_y;
    };
    // Fit scales by min(1000/640, 500/480) = 1.0417, giving a picture 666 wide at x offset (1000 -
    // 666) / 2 = 167. So x = 500 maps to (500 - 167) * 640 / 666 = 320. Points in the bars are
    // clamped, so 10 maps to 0 and 999 maps to 639. With Integer the factor rounds down to 1,
    // leaving offsets of 180 and 10.
    const Case cases[] = {
        {ScaleMode::Fit, 167, 0, 0, 0},           {ScaleMode::Fit, 500, 250, 320, 240},
        {ScaleMode::Fit, 832, 499, 639, 479},     {ScaleMode::Fit, 10, 250, 0, 240},
        {ScaleMode::Fit, 999, 0, 639, 0},         {ScaleMode::Integer, 180, 10, 0, 0},
        {ScaleMode::Integer, 500, 250, 320, 240}, {ScaleMode::Integer, 819, 489, 639, 479},
        {ScaleMode::Integer, 5, 495, 0, 479},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.scale == ScaleMode::Fit ? "fit " : "integer ") << c.x << "," << c.y);
        auto platform = open(true, 32, c.scale);
        SDL_Window* window = only_window();
        ASSERT_NE(window, nullptr);
        // The window is resized before the motion is pushed, so the pointer is mapped through a
        // 1000 x 500 window.
        SDL_SetWindowSize(window, 1000, 500);
        push_motion(c.x, c.y);
        const Message msg = next_interesting(*platform);
        ASSERT_EQ(msg.kind, MessageKind::MouseMove);
        EXPECT_EQ(msg.x, c.want_x);
        EXPECT_EQ(msg.y, c.want_y);
    }
}

TEST_F(SdlDisplay, AMonitorThatIsNotThereIsNamedWithHowManyThereAre) {
    SdlOptions options;
    // The dummy driver reports one display, so index 3 fails in create_window. The error names
    // both the requested index and the count.
    options.display = 3;
    options.message_boxes = false;
    auto platform = make_sdl_platform(options);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(platform->display().create_window());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "quild: there is no display 3: this machine has 1, numbered from 0\n");
}

TEST_F(SdlDisplay, DestroyWindowPostsOneDestroyMessage) {
    auto platform = open(true, 32);
    platform->display().destroy_window();
    Message msg;
    // Only one Destroy is queued: after post_quit the next call returns false, with no second
    // Destroy in between.
    ASSERT_TRUE(platform->clock().get_message(msg));
    EXPECT_EQ(msg.kind, MessageKind::Destroy);
    platform->clock().post_quit(0);
    EXPECT_FALSE(platform->clock().get_message(msg));
}

TEST_F(SdlDisplay, RestoreRebuildsTheBackBuffer) {
    auto platform = open(true, 16);
    SDL_Event reset{};
    reset.type = SDL_RENDER_TARGETS_RESET;
    SDL_PushEvent(&reset);
    Message msg;
    // Pumps every queued message so the reset event is handled before the back buffer is checked.
    do {
        ASSERT_TRUE(platform->clock().get_message(msg));
    } while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0);
    uint8_t* pixels = nullptr;
    EXPECT_FALSE(platform->display().lock(pixels));
    EXPECT_EQ(platform->display().flip(), FlipResult::SurfaceLost);
    // restore rebuilds the lost back buffer in the 16-bit mode, which is why the pitch is again at
    // least 1280 and lock and flip succeed.
    ASSERT_TRUE(platform->display().restore());
    int32_t pitch = 0;
    ASSERT_TRUE(platform->display().surface_pitch(pitch));
    EXPECT_GE(pitch, 1280);
    ASSERT_TRUE(platform->display().lock(pixels));
    platform->display().unlock();
    EXPECT_EQ(platform->display().flip(), FlipResult::Ok);
}

}  // namespace
}  // namespace quild::platform
