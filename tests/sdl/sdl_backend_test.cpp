// The SDL backend's registration: it runs where SDL can reach a display, and
// otherwise says why, so that a plain run can point at --headless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/defaults.h"

namespace quild::platform {

extern const Backend backend_sdl;

namespace {

// Sets the display variables for one case and puts them back afterwards.
class DisplayEnvironment {
  public:
    DisplayEnvironment() {
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(kNames[i]);
            had_[i] = value != nullptr;
            if (value) saved_[i] = value;
            unsetenv(kNames[i]);
        }
    }
    ~DisplayEnvironment() {
        for (int i = 0; i < 3; ++i) {
            if (had_[i]) {
                setenv(kNames[i], saved_[i].c_str(), 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
    }

    static constexpr const char* kNames[3] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

  private:
    bool had_[3] = {};
    std::string saved_[3];
};

TEST(SdlBackend, RunsWhereADisplayIsNamedAndSaysWhyElsewhere) {
    struct Case {
        const char* variable;  // null: none set
        const char* value;
        bool runs;
    };
    const Case cases[] = {
        {nullptr, nullptr, false},
        {"DISPLAY", ":99", true},
        {"DISPLAY", "", false},
        {"WAYLAND_DISPLAY", "wayland-0", true},
        {"SDL_VIDEODRIVER", "offscreen", true},
    };
    EXPECT_TRUE(backend_sdl.interactive);
    for (const Case& c : cases) {
        DisplayEnvironment environment;
        if (c.variable) setenv(c.variable, c.value, 1);
        const char* reason = backend_sdl.unavailable();
        if (c.runs) {
            EXPECT_EQ(reason, nullptr) << (c.variable ? c.variable : "none");
        } else {
            ASSERT_NE(reason, nullptr);
            EXPECT_STREQ(reason, "no display available");
        }
    }
}

TEST(SdlBackend, OpensAPlatformWithEveryDriverOfItsOwn) {
    BackendSettings settings;
    settings.window = true;
    std::unique_ptr<Platform> platform = backend_sdl.open(settings);
    ASSERT_NE(platform, nullptr);
    // Not the built-in stand-ins: no MIDI device is opened here, but the
    // drivers are SDL's and RtMidi's.
    EXPECT_EQ(platform->clock().virtual_fps(), 0);
    EXPECT_NE(&platform->audio(), &silent_audio());
    EXPECT_NE(&platform->midi(), &no_midi());
    EXPECT_NE(&platform->input(), &no_input());
}

}  // namespace
}  // namespace quild::platform
