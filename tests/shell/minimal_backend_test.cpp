// A backend with nothing but a display and a clock runs a whole show: the
// shell gets silent audio, no MIDI devices and no input for the drivers it
// lacks, and the frames are those the headless backend presents.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/headless/frame_sink.h"
#include "platform/platform.h"
#include "shell/show_fixture.h"

namespace quild {
namespace {

using platform::FlipResult;
using platform::Message;
using platform::MessageKind;

constexpr int32_t kPitch = 640 * 4;

// 32 bits only, and only the steps a display must implement itself.
class TinyDisplay final : public platform::Display {
  public:
    bool set_display_mode(int32_t width, int32_t height, int32_t bits) override {
        return width == 640 && height == 480 && bits == 32;
    }
    bool surface_pitch(int32_t& pitch) override {
        pitch = kPitch;
        return true;
    }
    bool lock(uint8_t*& pixels) override {
        pixels = buffer.data();
        return true;
    }
    void unlock() override {}
    FlipResult flip() override {
        hashes.push_back(platform::surface_hash(buffer.data(), kPitch, 0));
        return FlipResult::Ok;
    }
    void destroy_window() override {}

    std::vector<uint8_t> buffer = std::vector<uint8_t>(std::size_t(kPitch) * 480);
    std::vector<uint64_t> hashes;
};

// A timer message whenever asked, 10 ms apart; a real clock as far as the
// shell knows (no virtual_* answers).
class TinyClock final : public platform::Clock {
  public:
    bool set_timer(uint32_t, uint32_t) override { return true; }
    bool get_message(Message& msg) override {
        if (quit_) return false;
        ms_ += 10;
        msg = Message{MessageKind::Timer, platform::kFrameTimerId};
        return true;
    }
    void post_quit(int32_t) override { quit_ = true; }
    uint32_t time_ms() override { return ms_; }

  private:
    uint32_t ms_ = 0;
    bool quit_ = false;
};

TEST(MinimalBackend, RunsTheShowOnDefaultDriversWithTheHeadlessFrames) {
    const std::string score = "00:00:00.000,effect,down,probe\n00:00:00.200,end\nEOF\n";
    platform::HashSink sink;
    platform::HeadlessOptions headless;
    headless.sink = &sink;
    testing::ShowRun reference(score, headless);
    ASSERT_EQ(reference.run(), 0);

    testing::ShowRun show(score);
    TinyDisplay display;
    TinyClock clock;
    platform::Platform tiny(display, clock);
    ASSERT_EQ(run_show(*show.engine, tiny, show.options), 0);
    EXPECT_EQ(testing::probe_record().loads, 1);
    ASSERT_GT(display.hashes.size(), 2u);
    EXPECT_EQ(display.hashes, sink.hashes());
}

TEST(MinimalBackend, MissingDriversAreTheQuietDefaults) {
    TinyDisplay display;
    TinyClock clock;
    platform::Platform tiny(display, clock);
    EXPECT_TRUE(tiny.audio().init(44100));
    EXPECT_TRUE(tiny.audio().open_stream("/no/such/file.mp3"));
    EXPECT_EQ(tiny.midi().input_count(), 0u);
    EXPECT_FALSE(tiny.midi().open_input(0, nullptr, nullptr));
    EXPECT_TRUE(display.create_window() && display.create_display() && display.set_exclusive() &&
                display.create_surfaces() && display.attach_back_buffer() && display.restore());
    EXPECT_FALSE(display.output_failed());
    EXPECT_EQ(clock.virtual_fps(), 0);
    uint32_t ms = 0;
    EXPECT_FALSE(clock.virtual_time_after(1, ms));
}

}  // namespace
}  // namespace quild
