// A whole show in an SDL window on a real X server (tests/scripts/window.sh
// runs this under Xvfb; without DISPLAY it is skipped). The window is
// photographed from outside with ffmpeg's X11 grabber and compared with the
// engine's frame buffer: first the start-up image, then a timeline frame.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "mixer/effect.h"
#include "platform/sdl/sdl_platform.h"
#include "resources/image_encode.h"
#include "shell/run.h"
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
void probe_effect(uint8_t message, CallRecord& rec) {
    static int32_t live = 0;
    rec.state = &live;
    rec.state_size = sizeof live;
    Engine& engine = *rec.engine;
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
        uint32_t* target = engine.render_target;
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
    TempPack pack({
        {"quild\\run.txt", pack_bytes("00:00:00.000,effect,down,probe\n00:01:00.000,end\nEOF\n")},
        {"coltab.dat", std::vector<uint8_t>(128 * 256, 0)},
        {"quild\\splash\\head.tga", encode_tga(splash)},
    });
    auto engine = std::make_unique<Engine>();
    engine->pack.path = pack.path;
    engine->mixer.effects = {EffectRow{probe_effect, "probe", 1}};
    platform::SdlOptions sdl;
    sdl.window = true;
    sdl.message_boxes = false;
    auto platform = platform::make_sdl_platform(sdl);
    ShowOptions options;
    options.soundtrack = "absent.mp3";

    EXPECT_EQ(run_show(*engine, *platform, options), 0);
    EXPECT_EQ(probe().splash_read_back, 0);
    EXPECT_EQ(probe().splash_on_screen, 0);
    EXPECT_EQ(probe().frame_on_screen, 0);
    EXPECT_LT(probe().advances, 20) << "Escape did not end the show";
}

}  // namespace
}  // namespace quild
