// Choosing a backend: by name for --headless, otherwise the first interactive
// backend that can run here; and the list the build wrote.
#include "platform/backend.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/headless/frame_sink.h"

namespace quild::platform {
namespace {

// A check returns null when its backend can run here; any string it returns is the reason it
// cannot.
const char* can_run() {
    return nullptr;
}
const char* no_display() {
    return "no display available";
}
const char* no_audio_device() {
    return "no audio device";
}
std::unique_ptr<Platform> never_opened(const BackendSettings&) {
    return nullptr;
}

// Fields in order: name, whether it is interactive, its check (null counts as able to run) and its
// opener. Every fixture opens through never_opened, so the choice tests never build a platform.
const Backend kOffscreen = {"offscreen", false, nullptr, never_opened};
const Backend kWindowHere = {"window", true, can_run, never_opened};
const Backend kWindowAway = {"window", true, no_display, never_opened};
const Backend kCanvasHere = {"canvas", true, nullptr, never_opened};
const Backend kCanvasAway = {"canvas", true, no_audio_device, never_opened};

TEST(BackendChoice, FirstInteractiveBackendThatCanRunOrTheFirstReason) {
    struct Case {
        const char* what;
        std::vector<const Backend*> backends;
        const Backend* chosen;
        std::string reason;  // "" for none
    };
    // choose_interactive skips non-interactive backends and takes the first in list order whose
    // check passes; when none passes it gives the first failing check's reason, and with nothing
    // interactive there is no reason at all.
    const Case cases[] = {
        {"only off screen", {&kOffscreen}, nullptr, ""},
        {"nothing built", {}, nullptr, ""},
        {"window cannot run", {&kOffscreen, &kWindowAway}, nullptr, "no display available"},
        {"a later one can", {&kOffscreen, &kWindowAway, &kCanvasHere}, &kCanvasHere, ""},
        {"order is preference", {&kWindowHere, &kCanvasHere}, &kWindowHere, ""},
        {"first reason kept", {&kWindowAway, &kCanvasAway}, nullptr, "no display available"},
        {"no check means it can run", {&kCanvasHere}, &kCanvasHere, ""},
    };
    for (const Case& c : cases) {
        const BackendChoice choice = choose_interactive(c.backends);
        EXPECT_EQ(choice.backend, c.chosen) << c.what;
        EXPECT_EQ(choice.reason ? std::string(choice.reason) : "", c.reason) << c.what;
    }
}

TEST(BackendChoice, FindsByNameOnly) {
    const std::vector<const Backend*> backends = {&kOffscreen, &kWindowHere};
    // Names match whole: a prefix such as "off" or the empty name finds nothing.
    EXPECT_EQ(find_backend(backends, "offscreen"), &kOffscreen);
    EXPECT_EQ(find_backend(backends, "window"), &kWindowHere);
    EXPECT_EQ(find_backend(backends, "off"), nullptr);
    EXPECT_EQ(find_backend(backends, ""), nullptr);
}

TEST(BuiltInBackends, NamesAreUniqueAndHeadlessIsAlwaysThere) {
    std::set<std::string> names;
    for (const Backend* backend : built_in_backends()) {
        ASSERT_NE(backend, nullptr);
        ASSERT_NE(backend->open, nullptr) << backend->name;
        EXPECT_TRUE(names.insert(backend->name).second) << backend->name;
    }
    const Backend* headless = find_backend(built_in_backends(), "headless");
    ASSERT_NE(headless, nullptr);
    EXPECT_FALSE(headless->interactive);
}

// The settings of the command line reach the headless platform: its clock
// runs at the asked rate and its frames go to the sink.
TEST(BuiltInBackends, HeadlessTakesItsRateAndSinkFromTheSettings) {
    const Backend* headless = find_backend(built_in_backends(), "headless");
    ASSERT_NE(headless, nullptr);
    HashSink sink;
    BackendSettings settings;
    // At 25 fps each timer message moves the clock by 1000 / 25 = 40 ms, whatever interval
    // set_timer is given, so one message brings time_ms to 40.
    settings.fps = 25;
    settings.sink = &sink;
    std::unique_ptr<Platform> platform = headless->open(settings);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->clock().virtual_fps(), 25);
    Display& display = platform->display();
    int32_t pitch = 0;
    // The display is brought up first so the flip below presents a frame; one Ok flip leaves
    // exactly one hash in the sink.
    ASSERT_TRUE(display.set_display_mode(640, 480, 32) && display.create_surfaces() &&
                display.surface_pitch(pitch));
    ASSERT_TRUE(platform->clock().set_timer(kFrameTimerId, 10));
    Message msg;
    ASSERT_TRUE(platform->clock().get_message(msg));
    EXPECT_EQ(platform->clock().time_ms(), 40u);
    EXPECT_EQ(display.flip(), FlipResult::Ok);
    EXPECT_EQ(sink.hashes().size(), 1u);
}

}  // namespace
}  // namespace quild::platform
