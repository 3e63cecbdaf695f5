// MIDI learn: F12, an action key, then a control. The rule a control makes
// for each kind of action, and the whole round on an engine: the rule lands
// at the end of the map file and plays from the next message on.
#include "live/learn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "live/live_input.h"
#include "live/live_show.h"
#include "shell/shell.h"
#include "show/engine.h"

namespace quild::testing {
namespace {

LiveShowView three_effects() {
    LiveShowView show;
    show.effects[0] = "quild";
    show.effects[1] = "quild_splash";
    show.effects[2] = "quild_tv";
    show.effect_count = 3;
    return show;
}

TEST(Learn, TheControlAndTheKeyMakeTheRule) {
    struct Case {
        KeyBinding key;
        int32_t target;
        MidiMessage control;
        const char* rule;  // "" when the message is no control
    };
    const Case cases[] = {
        {{LiveAction::Letter, 'Q'}, 0, {0x90, 36, 9}, "note 1 36 -> key_down,down,Q"},
        {{LiveAction::Letter, 'Q'}, 2, {0x90, 36, 9}, "note 1 36 -> key_down,downup,Q"},
        {{LiveAction::Effect, 2}, 1, {0xB2, 20, 127}, "cc 3 20 -> effect,up,quild_tv"},
        // Effects go on one deck: both decks aimed at puts it on the down deck.
        {{LiveAction::Effect, 0}, 2, {0xB0, 20, 1}, "cc 1 20 -> effect,down,quild"},
        {{LiveAction::Transition, 1}, 0, {0xCF, 5, 0}, "program 16 5 -> fader,strobo"},
        {{LiveAction::Mixer, 0}, 0, {0x91, 40, 1}, "note 2 40 -> mixer,swap_effects"},
        {{LiveAction::Fader, 16}, 0, {0xE1, 0, 64}, "pitchbend 2 -> midi,101,{value:0..127}"},
        {{LiveAction::Fader, -1}, 0, {0xB0, 7, 3}, "cc 1 7 -> midi,101,{value:0..127}"},
        {{LiveAction::Mixer, 0}, 0, {0x80, 40, 1}, ""},  // a note off
        {{LiveAction::Mixer, 0}, 0, {0x90, 40, 0}, ""},  // the same as note on
        {{LiveAction::Mixer, 0}, 0, {0xA0, 40, 9}, ""},  // poly pressure
    };
    for (const Case& c : cases) {
        LearnState learn;
        toggle_learning(learn);
        learn_action(learn, three_effects(), c.key, c.target);
        ASSERT_EQ(learn.step, LearnStep::Control) << c.rule;
        ControlRule rule;
        const bool made = learnt_rule(learn, c.control, rule);
        EXPECT_EQ(made ? control_rule_text(rule) : "", c.rule);
    }
}

TEST(Learn, KeysWithoutAnEventAreNoAction) {
    LearnState learn;
    toggle_learning(learn);
    for (const KeyBinding key :
         {KeyBinding{LiveAction::CycleTarget, 0}, KeyBinding{LiveAction::Overlay, 0}, KeyBinding{},
          KeyBinding{LiveAction::Effect, 7}})  // no such effect
        learn_action(learn, three_effects(), key, 0);
    EXPECT_EQ(learn.step, LearnStep::Action);
    EXPECT_TRUE(cancel_learning(learn));
    EXPECT_EQ(learn.step, LearnStep::Off);
    EXPECT_FALSE(cancel_learning(learn));  // Escape then ends the show
}

std::vector<std::string> recorded(const Engine& engine) {
    std::vector<std::string> lines;
    for (const SequenceEntry* e = &engine.sequence.first; e != engine.sequence.end; e = e->next)
        lines.push_back(std::to_string(e->time) + "," + e->name + "," + e->argument);
    return lines;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Learn, TheRuleIsWrittenToTheMapAndPlaysAtOnce) {
    const std::string path = ::testing::TempDir() + "learn_test.map";
    {
        std::ofstream out(path, std::ios::binary);
        out << "# mine\nnote 1 1 -> fader,map";  // no newline at the end
    }
    auto engine = std::make_unique<Engine>();
    engine->live.keys = true;
    engine->live.map_file = path;
    engine->midi_queue.channel_messages = true;
    const LiveShowView show = three_effects();
    auto press = [&](uint32_t code) {
        live_input_message(engine->live, show, down(code));
        live_input_message(engine->live, show, up(code));
    };

    press(platform::kKeyF1 + 11);  // F12
    EXPECT_EQ(engine->live.learn.step, LearnStep::Action);
    press(platform::kKeyF1 + 2);  // F3: strobo, not played
    EXPECT_EQ(engine->live.learn.step, LearnStep::Control);
    LiveEvent event;
    EXPECT_FALSE(live_queue_pop(engine->live.queue, event));

    midi_queue_push(engine->midi_queue, MidiMessage{0x80, 36, 0});  // not a control: waits
    midi_queue_push(engine->midi_queue, MidiMessage{0x99, 36, 100});
    engine->clock.show_time = 2000;
    drain_midi_queue(*engine);
    EXPECT_EQ(engine->live.learn.step, LearnStep::Done);
    EXPECT_FALSE(engine->live.learn.failed);
    EXPECT_EQ(read_file(path), "# mine\nnote 1 1 -> fader,map\nnote 10 36 -> fader,strobo\n");
    EXPECT_TRUE(recorded(*engine).empty());  // the control was learnt, not played

    midi_queue_push(engine->midi_queue, MidiMessage{0x99, 36, 90});
    engine->clock.show_time = 2500;
    drain_midi_queue(*engine);
    EXPECT_EQ(recorded(*engine), std::vector<std::string>{"2500,fader,strobo"});

    // Learning again into a folder that cannot be written says so.
    engine->live.map_file = ::testing::TempDir() + "no/such/folder/x.map";
    press(platform::kKeyF1 + 11);
    press('1');
    midi_queue_push(engine->midi_queue, MidiMessage{0xB0, 9, 9});
    drain_midi_queue(*engine);
    EXPECT_TRUE(engine->live.learn.failed);
    EXPECT_EQ(engine->learned.rules.size(), 1u);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace quild::testing
