// A whole show in an SDL window on a real X server (tests/scripts/window.sh
// runs this under Xvfb; without DISPLAY it is skipped). The window is
// photographed from outside with ffmpeg's X11 grabber and compared with the
// engine's frame buffer: first the start-up image, then a timeline frame.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "effect_api/effect.h"
#include "effect_api/effect_adapter.h"
#include "platform/sdl/sdl_platform.h"
#include "resources/image_encode.h"
#include "shell/run.h"
#include "show/engine.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

constexpr int kW = 640;
constexpr int kH = 480;

uint32_t pattern_pixel(int x, int y) {
    return static_cast<uint32_t>((x * 255 / 639) << 16 | ((x ^ y) & 0xFF) << 8 | (y * 255 / 479));
}

// Grabs the 640 x 480 centre of the X screen (where the window is) as 0x00RRGGBB.
bool grab_window(std::vector<uint32_t>& pixels) {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    const std::string file = make_temp_file("quild_grab");
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f x11grab -video_size 640x480 "
        "-i '" +
        std::string(std::getenv("DISPLAY")) + "+" + std::to_string((desktop.w - kW) / 2) + "," +
        std::to_string((desktop.h - kH) / 2) + "' -frames:v 1 -f rawvideo -pix_fmt bgr0 '" + file +
        "'";
    const bool ran = std::system(command.c_str()) == 0;
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> raw{std::istreambuf_iterator<char>(in), {}};
    std::remove(file.c_str());
    if (!ran || raw.size() != size_t{kW} * kH * 4) return false;
    pixels.resize(size_t{kW} * kH);
    std::memcpy(pixels.data(), raw.data(), raw.size());
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return true;
}

int differences(const std::vector<uint32_t>& a, const uint32_t* b) {
    int count = 0;
    for (size_t i = 0; i < size_t{kW} * kH; ++i) count += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return count;
}

// The show a probe below runs in (effects are not told).
Engine*& show_engine() {
    static Engine* engine = nullptr;
    return engine;
}

// Runs a probe written as one function of (message, call; null at load) as an effect.
template <void (*F)(uint8_t, FrameContext*)>
struct AsEffect {
    struct State {
        int32_t unused;
    };
    static void on_load(NoShared&, const LoadContext&) { F(kMsgLoad, nullptr); }
    static void on_advance(State&, NoShared&, FrameContext& f) { F(kMsgAdvance, &f); }
    static void on_input(State&, NoShared&, FrameContext& f) { F(kMsgInput, &f); }
    static void on_render(State&, NoShared&, FrameContext& f) { F(kMsgRender, &f); }
};

// One effect, "probe", on the down deck for a minute, in a window.
struct WindowShow {
    TempPack pack;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::unique_ptr<platform::Platform> platform;
    ShowOptions options;

    WindowShow(const Image& splash, const EffectEntry& probe)
        : pack({
              {"quild\\run.txt",
               pack_bytes("00:00:00.000,effect,down,probe\n00:01:00.000,end\nEOF\n")},
              {"coltab.dat", std::vector<uint8_t>(128 * 256, 0)},
              {"quild\\splash\\head.tga", encode_tga(splash)},
          }) {
        show_engine() = engine.get();
        engine->pack.path = pack.path;
        engine->mixer.effects = {EffectRow{&probe, "probe", 1}};
        platform::SdlOptions sdl;
        sdl.window = true;
        sdl.message_boxes = false;
        platform = platform::make_sdl_platform(sdl);
        options.soundtrack = "absent.mp3";
    }
    int run() { return run_show(*engine, *platform, options); }
};

struct Probe {
    int splash_on_screen = -1;  // differences window / frame buffer during init
    int splash_read_back = -1;
    int frame_on_screen = -1;  // differences window / drawn pattern
    int advances = 0;
};

Probe& probe() {
    static Probe p;
    return p;
}

// Draws the pattern; during load (the start-up image is up) and on the sixth
// advance (earlier frames are on screen) it photographs the window; then it
// presses Escape.
void probe_effect(uint8_t message, FrameContext* frame) {
    Engine& engine = *show_engine();
    std::vector<uint32_t> shown;
    if (message == kMsgLoad) {
        SDL_Delay(200);  // let the X server finish drawing
        if (platform::read_presented_frame(*engine.platform, shown)) {
            probe().splash_read_back = differences(shown, engine.frame_buffer.data());
        }
        if (grab_window(shown)) {
            probe().splash_on_screen = differences(shown, engine.frame_buffer.data());
        }
    } else if (message == kMsgAdvance && ++probe().advances == 6) {
        SDL_Delay(200);
        std::vector<uint32_t> want(size_t{kW} * kH);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) want[size_t(y) * kW + x] = pattern_pixel(x, y);
        }
        if (grab_window(shown)) probe().frame_on_screen = differences(shown, want.data());
        SDL_Event escape{};
        escape.type = SDL_KEYDOWN;
        escape.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&escape);
    } else if (message == kMsgRender) {
        uint32_t* target = frame->target;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) target[y * kW + x] = pattern_pixel(x, y);
        }
    }
}

TEST(OnX11, WindowShowsTheStartUpImageThenTheFramesAndEscapeEndsTheShow) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display";
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    Image splash;  // a grey checkerboard with a ramp
    splash.kind = kImageGrey;
    splash.width = kW;
    splash.height = kH;
    splash.grey.resize(size_t{kW} * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            splash.grey[size_t(y) * kW + x] =
                static_cast<uint8_t>((x / 40 + y / 40) % 2 * 128 + x % 128);
        }
    }
    static constexpr EffectEntry kProbe = effect_entry<AsEffect<probe_effect>>();
    WindowShow show(splash, kProbe);
    EXPECT_EQ(show.run(), 0);
    EXPECT_EQ(probe().splash_read_back, 0);
    EXPECT_EQ(probe().splash_on_screen, 0);
    EXPECT_EQ(probe().frame_on_screen, 0);
    EXPECT_LT(probe().advances, 20) << "Escape did not end the show";
}

}  // namespace
}  // namespace quild

namespace quild {
namespace {

// ---- a live show in the window: the overlay and the key-to-frame delay

struct LiveProbe {
    int advances = 0;
    int screen_vs_frame = -1;   // pixels of the window that differ from the frame buffer
    int frame_vs_pattern = -1;  // pixels of the frame buffer that differ from the pattern
    int middle_row_changes = -1;
    bool key_seen = false;
    std::vector<double> frame_ms;  // when each frame rendered, after the key was sent
    std::atomic<double> sent_ms{-1};     // xdotool started to send the key
    std::atomic<double> xdotool_ms{-1};  // how long xdotool took
};

LiveProbe& live_probe() {
    static LiveProbe p;
    return p;
}

double now_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void push_key(SDL_Keycode sym) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = sym;
    SDL_PushEvent(&key);
}

// Draws the pattern, white once it has received the key Q. Presses F1 on the
// fifth advance and photographs the window on the fifteenth; then sends a
// real key press through the X server and waits for the frame that shows it.
void live_probe_effect(uint8_t message, FrameContext* frame) {
    Engine& engine = *show_engine();
    LiveProbe& p = live_probe();
    if (message == kMsgInput && frame->input->kind == kInputKeyDown && frame->input->key == 'Q') {
        p.key_seen = true;
    } else if (message == kMsgAdvance && frame->deck == 0) {
        ++p.advances;
        if (p.advances == 5) push_key(SDLK_F1);
        if (p.advances == 15) {
            SDL_Delay(200);
            std::vector<uint32_t> shown;
            std::vector<uint32_t> want(size_t{kW} * kH);
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) want[size_t(y) * kW + x] = pattern_pixel(x, y);
            }
            // The frame buffer still holds the frame on screen: the last one drawn.
            p.frame_vs_pattern = differences(want, engine.frame_buffer.data());
            if (grab_window(shown)) {
                p.screen_vs_frame = differences(shown, engine.frame_buffer.data());
                p.middle_row_changes = 0;
                for (int x = 0; x < kW; ++x) {
                    p.middle_row_changes += shown[size_t(kH / 2) * kW + x] != want[size_t(kH / 2) * kW + x];
                }
            }
            push_key(SDLK_F1);  // overlay off again for the delay measurement
        }
        if (p.advances == 25) {
            // From another thread, so that frames go on while xdotool runs.
            std::thread([&p] {
                std::system("xdotool search --name 'ORVANE QUILD' windowactivate --sync"
                            " > /dev/null 2>&1");
                p.sent_ms = now_ms();
                std::system("xdotool key q > /dev/null 2>&1");
                p.xdotool_ms = now_ms() - p.sent_ms;
            }).detach();
        }
        if (p.advances > 500 || (p.key_seen && p.xdotool_ms >= 0)) {
            push_key(SDLK_ESCAPE);
        }
    } else if (message == kMsgRender) {
        if (p.advances >= 25 && !p.key_seen && p.frame_ms.size() < 1000) {
            p.frame_ms.push_back(now_ms());
        }
        uint32_t* target = frame->target;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                target[y * kW + x] = p.key_seen ? 0xFFFFFF : pattern_pixel(x, y);
            }
        }
    }
}

TEST(OnX11, LiveOverlayIsOnScreenButNeverInTheFrameBuffer) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display";
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Image splash;
    splash.kind = kImageGrey;
    splash.width = splash.height = 4;
    splash.grey.assign(16, 0x40);
    static constexpr EffectEntry kProbe = effect_entry<AsEffect<live_probe_effect>>();
    WindowShow show(splash, kProbe);
    show.engine->live.keys = true;
    show.engine->live.overlay_allowed = true;
    EXPECT_EQ(show.run(), 0);
    const LiveProbe& p = live_probe();
    EXPECT_EQ(p.frame_vs_pattern, 0) << "the overlay reached the frame buffer";
    EXPECT_GT(p.screen_vs_frame, kW * 40) << "no overlay on screen";
    EXPECT_EQ(p.middle_row_changes, 0) << "the overlay covers the middle of the picture";
    EXPECT_TRUE(p.key_seen) << "a key pressed through the X server never reached the effect";
    // Frames rendered from the moment xdotool started sending the key, and
    // from the moment it had sent it, up to the first frame that shows the
    // key (that frame included).
    const auto after = [&p](double t) {
        return 1 + std::count_if(p.frame_ms.begin(), p.frame_ms.end(),
                                 [t](double f) { return f > t; });
    };
    std::printf("key to frame: %ld frames from xdotool's start, %ld from its end (%.1f ms)\n",
                long(after(p.sent_ms)), long(after(p.sent_ms + p.xdotool_ms)),
                p.xdotool_ms.load());
}

}  // namespace
}  // namespace quild
