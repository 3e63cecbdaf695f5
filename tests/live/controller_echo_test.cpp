// Values sent back to a controller: the show's value of each mapped cc
// rule's target, through the rule backwards, whenever something other than
// the controller itself changed it.
#include "show/controller_echo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "events/midi_queue.h"
#include "platform/midi.h"
#include "shell/shell.h"
#include "show/dispatch.h"
#include "show/engine.h"

namespace quild {
namespace {

struct SentMidi final : platform::Midi {
    std::vector<std::vector<int>> sent;
    uint32_t input_count() override { return 0; }
    bool open_input(uint32_t, platform::MidiCallback, void*) override { return false; }
    void start_input(uint32_t) override {}
    void stop_input(uint32_t) override {}
    void reset_input(uint32_t) override {}
    void close_input(uint32_t) override {}
    void send_output(const uint8_t* bytes, uint32_t length) override {
        sent.emplace_back(bytes, bytes + length);
    }
    std::vector<std::vector<int>> take() { return std::exchange(sent, {}); }
};

TEST(ControllerEcho, TheShowsChangesGoBackAsTheMappedControllers) {
    auto engine = std::make_unique<Engine>();
    std::vector<ControlMapError> errors;
    parse_control_map(
        "cc 1 21 -> midi,101,{value}\n"
        "cc * 7 -> value,cross_fade,{value:0..255}\n"
        "cc 2 30 -> fader,map\n"         // a trigger: nothing to send back
        "cc 1 22 -> midi,109,{value}\n"  // no controller slot
        "cc 1 23 -> midi,111,{value}\n",
        engine->controls, errors);
    ASSERT_TRUE(errors.empty());
    engine->midi_queue.channel_messages = true;
    plan_controller_echo(engine->controller_echo, engine->controls, engine->learned);
    ASSERT_EQ(engine->controller_echo.count, 3);
    SentMidi out;

    struct Step {
        const char* what;
        void (*act)(Engine& e);
        std::vector<std::vector<int>> sent;
    };
    const Step steps[] = {
        {"the first frame sends where everything is",
         [](Engine&) {},
         {{0xB0, 21, 0}, {0xB0, 7, 0}, {0xB0, 23, 0}}},
        {"nothing changed", [](Engine&) {}, {}},
        // The fader at 64 is cross_fade 128: 128 / 255 of 127 is 63.75.
        {"the score moves the fader",
         [](Engine& e) { apply_controller(e, 101, 64); },
         {{0xB0, 21, 64}, {0xB0, 7, 64}}},
        {"a variable set by the score",
         [](Engine& e) { e.mixer.state.cross_fade = 255; },
         {{0xB0, 7, 127}}},
        {"the controller moves itself: nothing goes back",
         [](Engine& e) {
             // Any controller sets the fader from controller 101 again; the
             // cross fade then comes from the controller.
             midi_queue_push(e.midi_queue, MidiMessage{0xB0, 23, 5});   // built-in 111
             midi_queue_push(e.midi_queue, MidiMessage{0xB2, 7, 100});  // channel 3
             drain_midi_queue(e);
         },
         {}},
        {"then the score changes it: back on the controller's channel",
         [](Engine& e) { e.mixer.state.cross_fade = 0; },
         {{0xB2, 7, 0}}},
    };
    for (const Step& step : steps) {
        step.act(*engine);
        echo_controllers(*engine, out);
        EXPECT_EQ(out.take(), step.sent) << step.what;
    }
    EXPECT_EQ(engine->mixer.input.controller_slots[8], 5);
}

}  // namespace
}  // namespace quild
