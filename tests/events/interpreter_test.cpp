/*
 * Drives dispatch_event, which applies one score entry, against a full Engine whose two decks run
 * probe effects, then reads back the mixer state and what each probe deck recorded.
 * interpreter_engine builds a fresh engine in a fixed order: reset the probes, allocate frames,
 * install the probe table and load it, reset buffers and state, put probe_a on the down deck and
 * probe_b on the up deck, then clear the probe log. Each vocabulary case is a list of
 * name/argument pairs, turned into SequenceEntry values by event(), plus a check run on the engine
 * afterwards. A second test checks the order and skipping of the mixer's init actions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "events/variables.h"
#include "mixer/mixer.h"
#include "mixer/test_effects.h"
#include "show/dispatch.h"
#include "show/engine.h"

namespace quild {
namespace {

using testing::deck_state;
using testing::ProbeState;

// probe_a on the down deck, probe_b on the up deck, mixer as after start-up.
std::unique_ptr<Engine> interpreter_engine() {
    // The probes keep state outside any one engine, so they are reset before each build.
    testing::reset_probes();
    auto engine = std::make_unique<Engine>();
    // Frames come first because load_effects and assign_effect both take mixer_frames(*engine).
    allocate_frames(*engine);
    engine->mixer.effects = testing::probe_table();
    load_effects(engine->mixer, effect_load_context(*engine), mixer_frames(*engine));
    init_mixer_buffers(engine->mixer);
    reset_mixer_state(engine->mixer);
    // After these two calls decks[0] (down) is at effect index 0 and decks[1] (up) at index 1. The
    // effect checks below start from these values.
    assign_effect(engine->mixer, mixer_frames(*engine), "down", "probe_a");
    assign_effect(engine->mixer, mixer_frames(*engine), "up", "probe_b");
    // Cleared last so that entries written while building do not count in any test.
    testing::probe_log().clear();
    return engine;
}

// snprintf with "%s" writes at most sizeof field minus one characters and always terminates, so an
// overlong name or argument is cut to fit the fixed arrays of SequenceEntry.
SequenceEntry event(const char* name, const char* argument) {
    SequenceEntry e;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.argument, sizeof e.argument, "%s", argument);
    return e;
}

// The events run in order on one engine; check then reads the result.
struct VocabularyCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> events;
    std::function<void(const Engine&)> check;
};

// Built once as a function-local static and replayed on a fresh engine for each case. Controller
// 101 drives the fader: value 127 gives cross_fade 255 and 64 gives 128. An empty key text after
// the deck word gives key 0, replacing the earlier Q.
const std::vector<VocabularyCase>& vocabulary_cases() {
    static const std::vector<VocabularyCase> cases = {
        {"effect takes down or up only",
         {{"effect", "downup,probe_b"}, {"effect", "down,probe_b"}},
         [](const Engine& e) {
             // effect refuses the combined word downup, so only the second event applies, and both
             // decks end at index 1.
             EXPECT_EQ(e.mixer.decks[0].effect, 1);
             EXPECT_EQ(e.mixer.decks[1].effect, 1);
         }},
        {"key_down up,Q reaches the up deck only",
         {{"key_down", "up,Q"}},
         [](const Engine& e) {
             const ProbeState up = deck_state(e, 1);
             EXPECT_EQ(deck_state(e, 0).inputs, 0);
             EXPECT_EQ(up.inputs, 1);
             EXPECT_EQ(up.last_input.kind, kInputKeyDown);
             EXPECT_EQ(up.last_input.key, 'Q');
             EXPECT_EQ(up.last_input.key_flag, 255);
             EXPECT_EQ(up.last_input.ctrl_down, 0);
             EXPECT_EQ(e.mixer.key_target, 0);
         }},
        {"key_down downup,rctrl W sets the modifiers for both decks, then clears them",
         {{"key_down", "downup,rctrl W"}},
         [](const Engine& e) {
             // The modifier words before the key are on while the key is delivered: each deck sees
             // rctrl and ctrl down, and the mixer input has both cleared again afterwards.
             for (int deck : {0, 1}) {
                 const InputRecord& in = deck_state(e, deck).last_input;
                 EXPECT_EQ(in.key, 'W');
                 EXPECT_EQ(in.ctrl_down, 1);
                 EXPECT_EQ(in.rctrl_down, 1);
                 EXPECT_EQ(in.lctrl_down, 0);
             }
             EXPECT_EQ(e.mixer.input.ctrl_down, 0);
             EXPECT_EQ(e.mixer.input.rctrl_down, 0);
             EXPECT_EQ(e.mixer.key_target, 0);
         }},
        {"key_up with both modifiers; an unknown deck word keeps the down deck",
         {{"key_up", "sideways,lctrl rctrl E"}},
         [](const Engine& e) {
             // The unknown deck word sideways falls back to the down deck, so only deck 0 records
             // the key.
             const InputRecord& in = deck_state(e, 0).last_input;
             EXPECT_EQ(deck_state(e, 1).inputs, 0);
             EXPECT_EQ(in.kind, kInputKeyUp);
             EXPECT_EQ(in.key, 'E');
             // lctrl and rctrl together also set ctrl, so the three flags sum to 3.
             EXPECT_EQ(in.lctrl_down + in.rctrl_down + in.ctrl_down, 3);
         }},
        {"an empty key text gives key 0",
         {{"key_down", "down,Q"}, {"key_down", "down"}},
         [](const Engine& e) { EXPECT_EQ(deck_state(e, 0).last_input.key, 0); }},
        {"midi 101 steers the fader; other controllers recompute it from slot 0",
         {{"midi", "101,127"}},
         [](const Engine& e) { EXPECT_EQ(e.mixer.state.cross_fade, 255); }},
        {"midi slots and fader follow controller 101",
         {{"midi", "101,64"}, {"value", "cross_fade,7"}, {"midi", "105,10"}, {"midi", "111,3"}},
         [](const Engine& e) {
             // The value event set cross_fade to 7, but the later midi events recomputed it from
             // controller 101's stored 64, giving 128 again. Controllers 105 and 111 land in slots
             // 4 and 8.
             EXPECT_EQ(e.mixer.state.cross_fade, 128);
             EXPECT_EQ(e.mixer.input.controller_slots[4], 10);
             EXPECT_EQ(e.mixer.input.controller_slots[8], 3);
         }},
        {"midi 109,5 stores no slot but reaches both decks",
         {{"midi", "109,5"}},
         [](const Engine& e) {
             // Controller 109 reaches both decks as a kInputMidi input but changes neither the 16
             // controller slots nor the fader.
             uint8_t zeros[16] = {};
             EXPECT_EQ(std::memcmp(e.mixer.input.controller_slots, zeros, 16), 0);
             for (int deck : {0, 1}) {
                 const InputRecord& in = deck_state(e, deck).last_input;
                 EXPECT_EQ(in.kind, kInputMidi);
                 EXPECT_EQ(in.midi_controller, 109);
                 EXPECT_EQ(in.midi_value, 5);
             }
             // A fresh engine starts with cross_fade 0, and controller 109 leaves it there.
             EXPECT_EQ(e.mixer.state.cross_fade, 0);
         }},
        {"midi numbers keep their low 8 bits",
         {{"midi", "357,300"}},  // controller 101, value 44
         [](const Engine& e) { EXPECT_EQ(e.mixer.state.cross_fade, 88); }},
        {"swap twice is identity, copy_effect_up copies the down deck",
         {{"mixer", "swap_effects"}, {"mixer", "swap_effects"}, {"mixer", "copy_effect_up"}},
         [](const Engine& e) {
             // Two swaps restore index 0 down and 1 up, and copy_effect_up then puts index 0 on
             // the up deck too.
             EXPECT_EQ(e.mixer.decks[0].effect, 0);
             EXPECT_EQ(e.mixer.decks[1].effect, 0);
         }},
        {"copy_effect_down and an unknown action",
         {{"mixer", "copy_effect_down"}, {"mixer", "Swap_effects"}},
         [](const Engine& e) { EXPECT_EQ(e.mixer.decks[0].effect, 1); }},
        {"value sets variable and its last recorded value; atoi rules",
         {{"value", "seq_play,1"},
          {"value", "fader_map_num,  -12abc"},
          {"value", "nope,5"},
          {"value", "fader_outline"}},
         [](const Engine& e) {
             // Numbers are read atoi-style: leading spaces are skipped and digits are read up to
             // the first non-digit, so "  -12abc" gives -12, and a missing number gives 0. Each
             // variable also has a last_recorded slot: 3 for seq_play, 4 for fader_map_num and 2
             // for fader_outline.
             EXPECT_EQ(e.mixer.state.seq_play, 1);
             EXPECT_EQ(e.variables.last_recorded[3], 1);
             EXPECT_EQ(e.mixer.fader_map_num, -12);
             EXPECT_EQ(e.variables.last_recorded[4], -12);
             EXPECT_EQ(e.mixer.state.fader_outline, 0);
             EXPECT_EQ(e.variables.last_recorded[2], 0);
         }},
        {"value numbers saturate instead of overflowing",
         {{"value", "cross_fade,99999999999999"}},
         [](const Engine& e) { EXPECT_EQ(e.mixer.state.cross_fade, INT32_MAX); }},
        {"fader names go to the transition and the ring, cut to 29 characters",
         {{"fader", "stripe,ignored"}, {"fader", "abcdefghijklmnopqrstuvwxyz0123456"}},
         [](const Engine& e) {
             // A fader name is taken up to the first comma. Both the ring entry and
             // transition_name are cut to 29 characters, so the 33-character name keeps a to z
             // plus "012". ring_write points at the next free slot.
             EXPECT_STREQ(e.mixer.state.ring[0], "stripe");
             EXPECT_EQ(std::string(e.mixer.state.ring[1]), "abcdefghijklmnopqrstuvwxyz012");
             EXPECT_STREQ(e.mixer.state.transition_name, "abcdefghijklmnopqrstuvwxyz012");
             EXPECT_EQ(e.mixer.state.ring_write, 2);
         }},
        {"the ring wraps after eight names",
         {{"fader", "a"},
          {"fader", "b"},
          {"fader", "c"},
          {"fader", "d"},
          {"fader", "e"},
          {"fader", "f"},
          {"fader", "g"},
          {"fader", "h"},
          {"fader", "i"}},
         [](const Engine& e) {
             // The ring has eight slots: the ninth name, i, overwrites slot 0 and ring_write wraps
             // to 1, while h stays in slot 7.
             EXPECT_STREQ(e.mixer.state.ring[0], "i");
             EXPECT_STREQ(e.mixer.state.ring[7], "h");
             EXPECT_EQ(e.mixer.state.ring_write, 1);
         }},
        {"mouse events reach the down deck only",
         {{"mouse_position", "320,-5"}, {"mouse_buttons", "257,2"}},
         [](const Engine& e) {
             // Both mouse events reach deck 0 only. In mouse_buttons, 257 gives button_a 1, its
             // low 8 bits.
             const InputRecord& in = deck_state(e, 0).last_input;
             EXPECT_EQ(deck_state(e, 0).inputs, 2);
             EXPECT_EQ(deck_state(e, 1).inputs, 0);
             EXPECT_EQ(in.kind, kInputMouse);
             EXPECT_EQ(in.mouse_x, 320);
             EXPECT_EQ(in.mouse_y, -5);
             EXPECT_EQ(in.mouse_button_a, 1);
             EXPECT_EQ(in.mouse_button_b, 2);
         }},
        {"start, end and unknown names do nothing",
         {{"start", ""}, {"end", ""}, {"Effect", "up,probe_a"}},
         [](const Engine& e) {
             // Event names are case sensitive: Effect changes nothing, so the up deck keeps index
             // 1 and no probe receives any input.
             EXPECT_EQ(e.mixer.decks[1].effect, 1);
             EXPECT_TRUE(testing::probe_log().empty());
         }},
    };
    return cases;
}

// SCOPED_TRACE tags every failure raised inside check with the case text, since the lambdas carry
// no message of their own.
TEST(Interpreter, Vocabulary) {
    for (const VocabularyCase& c : vocabulary_cases()) {
        SCOPED_TRACE(c.what);
        auto engine = interpreter_engine();
        for (const auto& [name, argument] : c.events)
            dispatch_event(*engine, event(name, argument));
        c.check(*engine);
    }
}

TEST(Interpreter, InitActionsResetDownFirstAndSkipEmptyDecks) {
    auto engine = interpreter_engine();
    // Five frames give each probe ticks that a reset must clear.
    advance_decks(engine->mixer, mixer_frames(*engine), 5);
    testing::probe_log().clear();
    dispatch_event(*engine, event("mixer", "init_downup_effect"));
    const auto& log = testing::probe_log();
    // init_downup_effect resets each deck once, deck 0 before deck 1, and zeroes both tick counts.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].deck, 0);
    EXPECT_EQ(log[1].deck, 1);
    EXPECT_EQ(deck_state(*engine, 0).ticks, 0);
    EXPECT_EQ(deck_state(*engine, 1).ticks, 0);

    // An empty Deck{} on the up side makes init_up_effect call nothing, while init_down_effect
    // still resets the down deck.
    engine->mixer.decks[1] = Deck{};
    advance_decks(engine->mixer, mixer_frames(*engine), 5);
    testing::probe_log().clear();
    dispatch_event(*engine, event("mixer", "init_up_effect"));
    // log is a reference to the probe log, so it sees entries written after it was taken.
    EXPECT_TRUE(log.empty());
    dispatch_event(*engine, event("mixer", "init_down_effect"));
    EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace quild
