// Window input in a live show becomes score events: recorded into the score
// at the frame's show time and applied there, so a replay of the written
// score gives the effects the same input at the same times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/outside_text.h"
#include "live/live_show.h"
#include "show/live_sources.h"

namespace quild::testing {
namespace {

using platform::MessageKind;
// Short names for the modifier bits. The cases join them with `|`, as `kLeft | kRight` gives both
// controls held.
constexpr uint32_t kShift = platform::kModShift;
constexpr uint32_t kLeft = platform::kModLeftCtrl;
constexpr uint32_t kRight = platform::kModRightCtrl;

// One injected window message. Several steps may share a frame; the cases list them in the order
// they are meant to be delivered within that frame.
struct Step {
    uint64_t frame;  // delivered after this frame
    platform::Message msg;
};

// `recorded` holds the expected live lines as "name,argument", without times, in score order.
struct KeyCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> recorded;  // live lines of the score, in order
};

// Both log effect lines of the score itself are skipped by `lines_named`, which matches them in
// order. A key that records "effect,down,log" again still shows up here, because only the score's
// own copy is skipped.
std::vector<std::string> live_lines(const LiveShow& show) {
    return show.lines_named({"key_down", "key_up", "effect", "fader", "mixer", "mouse_position",
                             "mouse_buttons", "midi"});
}

TEST(LiveInput, WindowMessagesBecomeTheKeyMapsEvents) {
    using platform::kKeyTab;
    // Each case starts from a fresh show. For the wheel case, controller 101 starts at 0. Wheel -2
    // leaves it at 0, so no line is written. Then +2 gives 2, +1 gives 3 and -1 gives 2. Page Up
    // adds 16 (18), and its repeat adds 16 more (34). Page Down takes 16 off (18). Wheel 200
    // clamps to 127, and the last +1 stays at 127, so it writes nothing. For the buttons case,
    // left gives "1,0". Adding middle leaves "1,0", so nothing is written. Left with right gives
    // "1,1".
    const std::vector<KeyCase> cases = {
        {"letter press and release",
         {{5, down('Q')}, {7, up('Q')}},
         {"key_down,down,Q", "key_up,down,Q"}},
        {"auto-repeat sends no key_down",
         {{5, down('Q')}, {6, down('Q', 0, true)}, {7, down('Q')}, {8, up('Q')}},
         {"key_down,down,Q", "key_up,down,Q"}},
        {"ctrl held",
         {{5, down('W', kLeft)},
          {5, up('W', kLeft)},
          {6, down('E', kRight)},
          {6, up('E')},
          {7, down('R', kLeft | kRight)},
          {7, up('R')}},
         {"key_down,down,lctrl W", "key_up,down,lctrl W", "key_down,down,rctrl E",
          "key_up,down,rctrl E", "key_down,down,lctrl rctrl R", "key_up,down,lctrl rctrl R"}},
        {"Tab cycles the target deck",
         {{5, down(kKeyTab)},
          {5, down('A')},
          {5, up('A')},
          {6, down(kKeyTab)},
          {6, down('B')},
          {6, up('B')},
          {7, down(kKeyTab)},
          {7, down('C')},
          {7, up('C')}},
         {"key_down,up,A", "key_up,up,A", "key_down,downup,B", "key_up,downup,B", "key_down,down,C",
          "key_up,down,C"}},
        {"a release goes where its press went",
         {{5, down('Q', kLeft)}, {6, down(kKeyTab)}, {7, up('Q')}, {8, up('Q')}},
         {"key_down,down,lctrl Q", "key_up,down,lctrl Q"}},
        {"focus lost releases held letters",
         {{5, down('Q')}, {6, {MessageKind::NcActivate, 0}}, {7, up('Q')}},
         {"key_down,down,Q", "key_up,down,Q"}},
        {"effect keys count enabled rows on the target deck",
         {{5, down('1')},
          {6, down('2')},
          {6, down('3')},
          {6, down('1', kShift)},
          {7, down(kKeyTab)},
          {7, down(kKeyTab)},
          {7, down('2')},
          {8, down('2', 0, true)}},
         {"effect,down,log", "effect,down,probe", "effect,down,probe", "effect,up,probe"}},
        {"transition keys F2..F11",
         {{5, down(platform::kKeyF1 + 1)},
          {6, down(platform::kKeyF1 + 10)},
          {7, down(platform::kKeyF1 + 11)}},
         {"fader,cross", "fader,1stripe"}},
        {"mixer keys",
         {{5, down(platform::kKeySpace)},
          {5, down(platform::kKeyComma)},
          {5, down(platform::kKeyPeriod)},
          {5, down(platform::kKeySemicolon)},
          {5, down(platform::kKeyQuote)},
          {5, down(platform::kKeySlash)}},
         {"mixer,swap_effects", "mixer,copy_effect_down", "mixer,copy_effect_up",
          "mixer,init_down_effect", "mixer,init_up_effect", "mixer,init_downup_effect"}},
        {"wheel and pages move controller 101 within 0..127",
         {{5, wheel(-2)},
          {5, wheel(2)},
          {5, wheel(1)},
          {6, wheel(-1)},
          {7, down(platform::kKeyPageUp)},
          {8, down(platform::kKeyPageUp, 0, true)},
          {9, down(platform::kKeyPageDown)},
          {10, wheel(200)},
          {11, wheel(1)}},
         {"midi,101,2", "midi,101,3", "midi,101,2", "midi,101,18", "midi,101,34", "midi,101,18",
          "midi,101,127"}},
        {"one mouse position a frame, over the picture only",
         {{5, mouse(MessageKind::MouseMove, 10, 20)},
          {5, mouse(MessageKind::MouseMove, 30, 40)},
          {6, mouse(MessageKind::MouseMove, 640, 40)},
          {6, mouse(MessageKind::MouseMove, 5, -1)},
          {7, mouse(MessageKind::MouseMove, 639, 479)}},
         {"mouse_position,30,40", "mouse_position,639,479"}},
        {"button changes, after the move that came before them",
         {{5, mouse(MessageKind::MouseMove, 1, 2)},
          {5, mouse(MessageKind::MouseButtons, 1, 2, platform::kButtonLeft)},
          {6,
           mouse(MessageKind::MouseButtons, 1, 2, platform::kButtonLeft | platform::kButtonMiddle)},
          {6,
           mouse(MessageKind::MouseButtons, 1, 2, platform::kButtonLeft | platform::kButtonRight)},
          {7, mouse(MessageKind::MouseButtons, 1, 2, 0)}},
         {"mouse_position,1,2", "mouse_buttons,1,0", "mouse_buttons,1,1", "mouse_buttons,0,0"}},
        {"Alt combinations and unmapped keys are left alone",
         {{5, down(kKeyTab, platform::kModAlt)},
          {5, down('Q', platform::kModAlt)},
          {5, down(platform::kKeyLeft)},
          {5, down(platform::kKeyLeftBracket)},
          {6, down('Q')}},
         {"key_down,down,Q"}},
    };
    // Every step is queued before `run`, so the whole case plays in one headless run ending at the
    // score's `end`.
    for (const KeyCase& c : cases) {
        LiveShow show;
        for (const Step& step : c.steps) show.after_frame(step.frame, step.msg);
        // A non-zero result from `run` means the show failed, and comparing its lines would then
        // be meaningless.
        ASSERT_EQ(show.run(), 0) << c.what;
        EXPECT_EQ(live_lines(show), c.recorded) << c.what;
    }
}

// Frame n plays (n - 3) * 10 ms. A message delivered after frame 12 is therefore stamped and
// applied in frame 13, at 100 ms. One after frame 20 lands in frame 21, at 180 ms.
TEST(LiveInput, EventsAreStampedAndAppliedInTheNextFrame) {
    LiveShow show;
    show.after_frame(12, down('Q'));  // frame 13 plays 100 ms
    // F2 is the first transition key, and it records the "cross" fader.
    show.after_frame(12, down(platform::kKeyF1 + 1));
    // Controller 101 at 64 sets cross_fade to 128, which the variable recorder writes in the same
    // frame.
    show.after_frame(20, wheel(64));  // frame 21 plays 180 ms
    ASSERT_EQ(show.run(), 0);
    const std::string text = sequence_to_text(show.engine->sequence);
    EXPECT_NE(text.find("00:00:00.100,key_down,down,Q\n"), std::string::npos) << text;
    EXPECT_NE(text.find("00:00:00.100,fader,cross\n"), std::string::npos) << text;
    EXPECT_NE(text.find("00:00:00.180,midi,101,64\n"), std::string::npos) << text;
    // The fader move is seen by the variable recorder in the same frame.
    EXPECT_NE(text.find("00:00:00.180,value,cross_fade,128\n"), std::string::npos) << text;
    // The log effect's first line is the down deck receiving the Q press at 100 ms. No earlier
    // input reached it.
    EXPECT_EQ(input_log().front(),
              "100 deck0 kind2 keyQ ctrl000 mouse0,0 buttons0,0 midi0,0 slot0 0");
}

// With live keys off, the window still runs but records nothing. The plain run's score must equal
// that of a run with no messages at all.
TEST(LiveInput, WithoutLiveTheWindowOnlyHasEscape) {
    LiveShow plain;
    plain.engine->live.keys = false;
    plain.after_frame(5, down('Q'));
    plain.after_frame(5, down(platform::kKeyF1 + 3));
    plain.after_frame(5, wheel(5));
    plain.after_frame(5, mouse(MessageKind::MouseMove, 10, 10));
    plain.after_frame(6, mouse(MessageKind::MouseButtons, 10, 10, platform::kButtonLeft));
    ASSERT_EQ(plain.run(), 0);
    LiveShow untouched;
    untouched.engine->live.keys = false;
    ASSERT_EQ(untouched.run(), 0);
    EXPECT_EQ(sequence_to_text(plain.engine->sequence),
              sequence_to_text(untouched.engine->sequence));
    // `input_log` is cleared by each `LiveShow` constructor, so this only sees inputs from the
    // untouched run, which had none.
    EXPECT_TRUE(input_log().empty());
}

// The written score, played back headless without any live input, gives the
// effects exactly the input the live run gave them, at the same show times.
TEST(LiveInput, TheRecordedScoreReplaysTheSameInput) {
    // The steps cover letters with and without a held control, the deck target after Tab, wheel,
    // mouse, Page Up, a transition, a mixer key, effect keys and an auto-repeat.
    LiveShow live;
    live.after_frame(4, down('Q'));
    live.after_frame(6, up('Q'));
    live.after_frame(9, down(platform::kKeyTab));
    live.after_frame(9, down('W', kRight));
    live.after_frame(10, up('W'));
    live.after_frame(12, wheel(3));
    live.after_frame(13, mouse(MessageKind::MouseMove, 100, 200));
    live.after_frame(13, mouse(MessageKind::MouseButtons, 100, 200, platform::kButtonRight));
    live.after_frame(15, down(platform::kKeyPageUp));
    live.after_frame(20, down(platform::kKeyF1 + 8));  // luma_key
    live.after_frame(25, down(platform::kKeySpace));
    live.after_frame(30, down('3'));  // probe on the up deck
    live.after_frame(30, down('E'));
    live.after_frame(34, down('1'));
    live.after_frame(35, down('E', 0, true));
    live.after_frame(36, up('E'));
    ASSERT_EQ(live.run(), 0);
    // The log must be copied here, because constructing `replay` below clears `input_log`.
    const std::vector<std::string> played = input_log();
    const std::string recording = sequence_to_text(live.engine->sequence);
    // There must be enough inputs for the comparison to mean something. An empty log on both sides
    // would pass `EXPECT_EQ` trivially.
    ASSERT_GE(played.size(), 10u);

    // The replay loads the live run's written score as its own score. With keys off, only the
    // recorded events drive the effects' input.
    LiveShow replay(recording);
    replay.engine->live.keys = false;
    ASSERT_EQ(replay.run(), 0);
    // Each line carries show time, deck and every input field, so equality means the same input at
    // the same times on the same decks.
    EXPECT_EQ(input_log(), played);
    // Mixer state reached through recorded events must also match, not only what the effects saw.
    EXPECT_EQ(replay.engine->mixer.state.cross_fade, live.engine->mixer.state.cross_fade);
    EXPECT_STREQ(replay.engine->mixer.state.transition_name, "luma_key");
}

TEST(LiveInput, OnlyTheVocabularyFitsALiveEvent) {
    struct Case {
        const char* name;
        std::string argument;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"effect", "down,quild_tv", true},
        {"key_down", "downup,lctrl Q", true},
        {"mouse_buttons", "1,0", true},
        {"value", "seq_play,1", true},
        {"fader", "", true},
        {"midi", std::string(31, '1'), true},
        {"midi", std::string(32, '1'), false},  // would be cut in the score
        {"end", "", false},                     // would end a replay early
        {"start", "", false},
        {"Effect", "down,quild_tv", false},
        {"key_down", "down,Q\n00:00:00.000,end", false},  // would forge a score line
        {"key_down", std::string("down,\x7f"), false},
        {"key_down", "down,\tQ", false},
        {"fader", "cro\xC3\xA9ss", false},  // UTF-8 is no score text
        {"mixer", std::string("swap_effects\x80"), false},
        {"key_down", "down,~", true},
        {"key_down", "down, ", true},
        {"fader\xff", "cross", false},
        {"fader,cross", "", false},
        {"", "", false},
    };
    // The cases probe the argument length limit (31 characters pass, 32 fail), names outside the
    // vocabulary, case sensitivity, control bytes, embedded newlines and bytes above 0x7E.
    for (const Case& c : cases) {
        EXPECT_EQ(is_live_event(c.name, c.argument), c.accepted) << c.name << " " << c.argument;
    }
}

// An effect whose name is no score text cannot be written into the score,
// so its number key plays nothing.
TEST(LiveInput, AKeyPlaysOnlyScoreText) {
    // The row pushed here is the third enabled row after log and probe, so key '3' selects it.
    LiveShow show;
    show.engine->mixer.effects.push_back(EffectRow{&probe_entry, "t\xC3\xA9l\xC3\xA9", 1});
    show.after_frame(5, down('3'));
    show.after_frame(6, down('2'));
    ASSERT_EQ(show.run(), 0);
    // The show's own deck lines are filtered out, leaving only the '2' press on probe.
    EXPECT_EQ(live_lines(show), std::vector<std::string>{"effect,down,probe"});
}

// OSC events and controllers sent during a frame are queued and stamped in the following frame.
TEST(LiveInput, OscEventsAndControllersQueueForTheFrame) {
    LiveShow show;
    show.engine->live.keys = false;
    // The engine is kept as a reference, so the sequence can be read after `run`.
    Engine& engine = *show.engine;
    // The hook is set after the show is constructed, because the `LiveShow` constructor resets
    // `on_frame` to empty. It fires only in the frame that plays 50 ms.
    on_frame() = [](Engine& e) {
        if (e.clock.show_time != 50) return;
        osc_event(&e, "fader", "shade");
        osc_event(&e, "end", "");
        osc_controller(&e, 105, 7);
        osc_controller(&e, 128, 0);
        osc_controller(&e, 101, -1);
        osc_ignored(&e);
    };
    ASSERT_EQ(show.run(), 0);
    const std::string text = sequence_to_text(engine.sequence);
    // Sent at 50 ms, the fader event is recorded at 60 ms, the next frame.
    EXPECT_NE(text.find("00:00:00.060,fader,shade\n"), std::string::npos) << text;
    // The MIDI queue drains first in a frame.
    EXPECT_EQ(show.lines_named({"fader", "midi"}),
              (std::vector<std::string>{"midi,105,7", "fader,shade"}));
    // Four inputs are counted as ignored: the "end" event, controller 128, the value -1 and the
    // explicit `osc_ignored` call.
    EXPECT_EQ(engine.live.osc_ignored.load(), 4u);
}

}  // namespace
}  // namespace quild::testing
