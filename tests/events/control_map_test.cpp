/*
 * Tests the controller map from end to end. A text map is parsed into rules, MIDI and OSC inputs
 * are matched against those rules, and each matched rule reports an event name and argument
 * through a plain callback with a void* user pointer. The shared map kMap is parsed through
 * parsed(), and collect turns each callback into a "name,argument" string in a Made, so a case
 * compares one plain vector. Matching also returns whether the input was claimed; per the cases'
 * own wording, an unclaimed MIDI message is the one that goes on to the built-in path. Further
 * tests check that parse errors carry their line number, that rules print back to text they parse
 * from again, and that raw MIDI bytes split into channel messages.
 */
#include "events/control_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/control_match.h"
#include "events/midi_bytes.h"
#include "events/parsed_map.h"

namespace quild {
namespace {

// Channels are written 1-16 in a map and travel 0-15 in the status byte.
constexpr const char* kMap = R"(# a pad controller and a tablet
note 1 36           -> fader,strobo
note * 37           -> effect,down,quild_tv
noteoff 1 38        -> key_up,down,A
cc * 21             -> midi,101,{value}
cc 1 7              -> value,cross_fade,{value:0..255}
cc 2 7              -> value,cross_fade,{value:255..0}   # upside down
cc 3 64             -> mixer,swap_effects
pitchbend 1         -> midi,101,{value:0..127}
program 1 *         -> mixer,swap_effects
program 2 5         -> fader,map
cc14 1 1            -> value,cross_fade,{value:0..255}
osc /1/fader1       -> midi,101,{value:0..127}
osc /1/push3        -> fader,luma_key
osc /1/raw          -> midi,102,{value}
sound onset         -> fader,strobo
sound band 6 > 0.7 ~ 100ms -> effect,up,quild_tv
sound level ~ 10ms/300ms -> value,cross_fade,{value:0..255}
sound tempo > 128   -> mixer,swap_effects
)";

// Receives events through the user pointer of collect. Each case builds its own Made, so events
// from one case never show up in the next.
struct Made {
    std::vector<std::string> events;  // "name,argument"
};

// Casts user back to Made and joins the name and argument with a comma. The rule
// "effect,down,quild_tv" arrives as name "effect" and argument "down,quild_tv", and is stored as
// "effect,down,quild_tv".
void collect(void* user, const char* name, const char* argument) {
    static_cast<Made*>(user)->events.push_back(std::string(name) + "," + argument);
}

// One table row. Its messages are fed in order through a single Cc14Pairs, so a row can hold both
// halves of a 14-bit controller pair.
struct MidiCase {
    const char* what;
    std::vector<MidiMessage> messages;  // sent in order; the events of all of them
    std::vector<std::string> events;
    bool last_claimed;  // the last message was claimed (false: it goes to the built-in path)
};

// Walks the MIDI rules of kMap: channels and wildcards, note off sent both as 0x80 and as a note
// on with velocity 0, value scaling with {value:a..b}, trigger rules that fire on a press and
// silently claim the release, pitch bend, program change and cc14 pairing.
TEST(ControlMatch, MidiMessagesMakeTheirRulesEvents) {
    const ControlMap map = parsed(kMap);
    // Traces for the 14-bit rows. cc14 1 1 pairs coarse controller 1 with fine controller 33.
    // Coarse 64 with fine 0 gives 64 * 128 = 8192 of 16383, and scaled to 0..255 that is 8192 *
    // 255 / 16383 = 127.5, which rounds to 128. Pitch bend takes data1 as the low half and data2
    // as the high half: 0,64 is also 8192, and scaled to 0..127 that is 63.5, giving 64. A lone
    // coarse half is claimed but makes no event until its pair arrives.
    const MidiCase cases[] = {
        {"note on its channel", {{0x90, 36, 100}}, {"fader,strobo"}, true},
        {"note on another channel", {{0x91, 36, 100}}, {}, false},
        {"wildcard channel", {{0x9F, 37, 1}}, {"effect,down,quild_tv"}, true},
        {"note off by status", {{0x80, 38, 64}}, {"key_up,down,A"}, true},
        {"note on with velocity 0 is a note off", {{0x90, 38, 0}}, {"key_up,down,A"}, true},
        {"a note rule does not fire on the release", {{0x80, 36, 0}}, {}, false},
        {"cc value as it comes", {{0xB4, 21, 99}}, {"midi,101,99"}, true},
        {"scaled, bottom", {{0xB0, 7, 0}}, {"value,cross_fade,0"}, true},
        {"scaled, top", {{0xB0, 7, 127}}, {"value,cross_fade,255"}, true},
        // 64 * 255 / 127 = 128.50...: rounded up.
        {"scaled, rounded", {{0xB0, 7, 64}}, {"value,cross_fade,129"}, true},
        {"scaled, upside down, bottom", {{0xB1, 7, 0}}, {"value,cross_fade,255"}, true},
        {"scaled, upside down, top", {{0xB1, 7, 127}}, {"value,cross_fade,0"}, true},
        {"trigger cc fires on a press", {{0xB2, 64, 127}}, {"mixer,swap_effects"}, true},
        {"trigger cc claims its release silently", {{0xB2, 64, 0}}, {}, true},
        {"pitch bend, bottom", {{0xE0, 0, 0}}, {"midi,101,0"}, true},
        {"pitch bend, centre", {{0xE0, 0, 64}}, {"midi,101,64"}, true},
        {"pitch bend, top", {{0xE0, 127, 127}}, {"midi,101,127"}, true},
        {"program, any number", {{0xC0, 0, 0}}, {"mixer,swap_effects"}, true},
        {"program, its number", {{0xC1, 5, 0}}, {"fader,map"}, true},
        {"program, another number", {{0xC1, 6, 0}}, {}, false},
        {"cc14 coarse then fine",
         {{0xB0, 1, 127}, {0xB0, 33, 127}},
         {"value,cross_fade,255"},
         true},
        {"cc14 fine then coarse", {{0xB0, 33, 0}, {0xB0, 1, 64}}, {"value,cross_fade,128"}, true},
        {"cc14 half a pair waits", {{0xB0, 1, 10}}, {}, true},
        {"cc14 on another channel is no pair", {{0xB1, 1, 10}, {0xB1, 33, 10}}, {}, false},
        {"unmatched controller falls through", {{0xB0, 101, 64}}, {}, false},
        {"poly pressure is no source", {{0xA0, 36, 64}}, {}, false},
    };
    // Each case gets a fresh Cc14Pairs, so a waiting half pair from one row cannot complete in the
    // next.
    for (const MidiCase& c : cases) {
        Cc14Pairs pairs;
        Made made;
        bool claimed = false;
        // Only the claim result of the last message survives the loop, which is why the rows
        // compare last_claimed rather than one flag per message.
        for (const MidiMessage& m : c.messages) claimed = match_midi(map, pairs, m, &made, collect);
        EXPECT_EQ(made.events, c.events) << c.what;
        EXPECT_EQ(claimed, c.last_claimed) << c.what;
    }
}

// A rule on a controller the built-in path also uses takes it over only for its own channel and
// number. Status 0xB0 is channel 1; 0xB1 (channel 2) and controller 102 stay unclaimed, so only
// one event is made.
TEST(ControlMatch, RuleClaimsABuiltInControllerOnlyWhereItMatches) {
    const ControlMap map = parsed("cc 1 101 -> fader,shade\n");
    Cc14Pairs pairs;
    Made made;
    EXPECT_TRUE(match_midi(map, pairs, {0xB0, 101, 5}, &made, collect));
    EXPECT_FALSE(match_midi(map, pairs, {0xB1, 101, 5}, &made, collect));  // channel 2
    EXPECT_FALSE(match_midi(map, pairs, {0xB0, 102, 5}, &made, collect));
    EXPECT_EQ(made.events, std::vector<std::string>{"fader,shade"});
    // An empty ControlMap has no rules, so it claims no message at all.
    EXPECT_FALSE(match_midi(ControlMap{}, pairs, {0xB0, 7, 5}, &made, collect));
}

// Float arguments are read as 0..1 and scaled to the rule's range, clamped outside it. For
// example, 0.42 * 127 = 53.34, which gives 53, while 7.5 and -1.0 end at 127 and 0. On the trigger
// address /1/push3, a non-zero value, a true Bool or no argument fires the event, and 0.0 is
// claimed without one. Addresses match only in full: /1/fader and /1/fader2 do not match
// /1/fader1.
TEST(ControlMatch, OscValuesMakeTheirRulesEvents) {
    const ControlMap map = parsed(kMap);
    struct Case {
        const char* address;
        OscValue value;
        std::vector<std::string> events;
        bool claimed;
    };
    const Case cases[] = {
        {"/1/fader1", {OscValueKind::Float, 0.0f, 0}, {"midi,101,0"}, true},
        {"/1/fader1", {OscValueKind::Float, 1.0f, 0}, {"midi,101,127"}, true},
        {"/1/fader1", {OscValueKind::Float, 0.42f, 0}, {"midi,101,53"}, true},
        {"/1/fader1", {OscValueKind::Float, 7.5f, 0}, {"midi,101,127"}, true},  // clamped
        {"/1/fader1", {OscValueKind::Float, -1.0f, 0}, {"midi,101,0"}, true},
        {"/1/fader1", {OscValueKind::Int, 0, 127}, {"midi,101,127"}, true},  // ints are 0..127
        {"/1/push3", {OscValueKind::Float, 1.0f, 0}, {"fader,luma_key"}, true},
        {"/1/push3", {OscValueKind::Float, 0.0f, 0}, {}, true},  // the release
        {"/1/push3", {OscValueKind::Bool, 0, 1}, {"fader,luma_key"}, true},
        {"/1/push3", {}, {"fader,luma_key"}, true},  // no argument: a press
        {"/1/raw", {OscValueKind::Int, 0, 77}, {"midi,102,77"}, true},
        {"/1/fader2", {OscValueKind::Float, 1.0f, 0}, {}, false},
        {"/1/fader", {OscValueKind::Float, 1.0f, 0}, {}, false},
    };
    for (const Case& c : cases) {
        Made made;
        EXPECT_EQ(match_osc(map, c.address, c.value, &made, collect), c.claimed) << c.address;
        EXPECT_EQ(made.events, c.events) << c.address << " " << c.value.real;
    }
}

TEST(ControlMap, BadRulesAreNamedWithTheirLine) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"note 1 36 fader,strobo", "no \"->\" between the source and the event"},
        {"knob 1 2 -> fader,strobo", "unknown source \"knob\""},
        {"note 17 36 -> fader,strobo", "note needs a channel 1-16 or *, got \"17\""},
        {"note 0 36 -> fader,strobo", "note needs a channel 1-16 or *, got \"0\""},
        {"note 1 128 -> fader,strobo", "note needs a number 0-127 or *, got \"128\""},
        {"note 1 -> fader,strobo", "note needs a number 0-127 or *, got \"\""},
        {"cc14 1 32 -> midi,101,{value}", "cc14 needs a number 0-31 or *, got \"32\""},
        {"pitchbend 1 5 -> midi,101,{value}", "unexpected \"5\" after the source"},
        {"osc fader -> midi,101,{value}", "osc needs an address that starts with /"},
        {"note 1 36 ->", "no event after ->"},
        {"note 1 36 -> fadr,strobo", "unknown event \"fadr\""},
        {"note 1 36 -> end", "\"end\" belongs to the score alone"},
        {"cc 1 7 -> midi,101,{value:0..}", "bad placeholder"},
        {"cc 1 7 -> midi,101,{valu}", "bad placeholder"},
        {"cc 1 7 -> midi,{value},{value}", "more than one placeholder"},
        {"cc 1 7 -> key_down,down,{value:0..1000000000000}", "bad placeholder"},
        {"cc 1 7 -> key_down,down,AAAAAAAAAAAAAAAAAAAAAAAA{value}", "is longer than 31 characters"},
        // Short at the bottom of the range, too long at the top.
        {"cc 1 7 -> key_down,downup,AAAAAAAAAAAAAAAAA{value:0..-1000000}",
         "\"downup,AAAAAAAAAAAAAAAAA-1000000\" is longer than 31 characters"},
        {"note 1 36 -> key_down,down,\x7f", "not printable ASCII"},
        {"sound loudness -> fader,strobo", "sound needs level, band N, onset, beat or tempo"},
        {"sound band 9 -> midi,101,{value}", "sound band needs a number 1-8, got \"9\""},
        {"sound band -> midi,101,{value}", "sound band needs a number 1-8, got \"\""},
        {"sound level > 1.5 -> fader,strobo", "sound level > needs a number from 0 to 1"},
        {"sound tempo > 400 -> fader,strobo", "from 0 to 300 (BPM)"},
        {"sound onset > 0.5 -> fader,strobo", "is a trigger already; it takes no threshold"},
        {"sound beat ~ 100ms -> fader,strobo", "sound beat is a trigger; it takes no smoothing"},
        {"sound level ~ 100 -> midi,101,{value}", "write the smoothing as ~ 100ms"},
        {"sound level ~ 10ms/20000ms -> midi,101,{value}", "write the smoothing as ~ 100ms"},
        {"sound level -> fader,strobo", "sound level is a value: fire on a threshold"},
        {"sound band 2 0.5 -> fader,strobo", "unexpected \"0.5\" after the source"},
    };
    std::string text = "# comment\n\nnote 1 1 -> fader,map  # a good rule\n";
    for (const Case& c : cases) text += std::string(c.line) + "\n";
    ControlMap map;
    std::vector<ControlMapError> errors;
    parse_control_map(text, map, errors);
    // The count must equal the number of bad lines: each bad line gives exactly one error, and an
    // error does not stop the parsing of the lines after it.
    ASSERT_EQ(errors.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(errors[i].line, int32_t(i) + 4) << cases[i].line;
        // Only a fragment of the message is searched for, so the wording around it is not checked.
        EXPECT_NE(errors[i].text.find(cases[i].error), std::string::npos)
            << cases[i].line << " -> " << errors[i].text;
    }
    // Bad lines add no rule. The one kept rule records its own source line, 3, which counts the
    // comment and blank lines above it.
    ASSERT_EQ(map.rules.size(), 1u);
    EXPECT_EQ(map.rules[0].line, 3);
}

// control_rule_text prints a rule in one fixed form. Parsing that text again and printing it once
// more must give the same text. The checked indexes count rules in kMap order from 0, and the
// map's leading comment line adds no rule: 4 is cc 1 7, 7 is pitchbend, 15 is the band rule and 16
// is the level rule. The expected strings show the column padding of kMap collapsed to single
// spaces.
TEST(ControlMap, RulesReadBackAsTheyAreWritten) {
    const ControlMap map = parsed(kMap);
    for (const ControlRule& rule : map.rules) {
        ControlRule again;
        bool blank = false;
        std::string error;
        const std::string text = control_rule_text(rule);
        ASSERT_TRUE(parse_control_rule(text, again, blank, error)) << text << ": " << error;
        EXPECT_EQ(control_rule_text(again), text);
    }
    EXPECT_EQ(control_rule_text(map.rules[4]), "cc 1 7 -> value,cross_fade,{value:0..255}");
    EXPECT_EQ(control_rule_text(map.rules[7]), "pitchbend 1 -> midi,101,{value:0..127}");
    EXPECT_EQ(control_rule_text(map.rules[15]), "sound band 6 > 0.7 ~ 100ms -> effect,up,quild_tv");
    EXPECT_EQ(control_rule_text(map.rules[16]),
              "sound level ~ 10ms/300ms -> value,cross_fade,{value:0..255}");
}

// Stores each message as three ints, so table rows compare with nested initialiser lists.
struct Split {
    std::vector<std::vector<int>> messages;
};

// Callback for split_midi_bytes. As the program change rows show, a two-byte message arrives here
// with data2 set to 0.
void keep(void* user, const MidiMessage& m) {
    static_cast<Split*>(user)->messages.push_back({m.status, m.data1, m.data2});
}

// Running status reuses the last channel status for each further data pair. 0xC0 and 0xD0 messages
// take one data byte. System exclusive up to 0xF7 is dropped and cancels running status. A status
// byte cuts any unfinished message or sysex. Bytes 0xF8 and above inside a message are skipped
// without breaking it. System common messages are skipped. Incomplete messages, or data with no
// status before it, produce nothing.
TEST(MidiBytes, SplitsRawBytesIntoChannelMessages) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::vector<int>> messages;
    };
    const Case cases[] = {
        {"one control change", {0xB0, 7, 100}, {{0xB0, 7, 100}}},
        {"running status",
         {0x90, 36, 100, 37, 0, 38, 5},
         {{0x90, 36, 100}, {0x90, 37, 0}, {0x90, 38, 5}}},
        {"two-byte kinds", {0xC3, 5, 6, 0xD0, 9}, {{0xC3, 5, 0}, {0xC3, 6, 0}, {0xD0, 9, 0}}},
        {"sysex skipped, then a message",
         {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0xB0, 1, 2},
         {{0xB0, 1, 2}}},
        {"sysex ends running status", {0xB0, 1, 2, 0xF0, 3, 0xF7, 4, 5}, {{0xB0, 1, 2}}},
        {"sysex cut by a status byte", {0xF0, 1, 2, 0x80, 60, 0}, {{0x80, 60, 0}}},
        {"real time inside a message", {0xB0, 0xF8, 7, 0xFE, 9}, {{0xB0, 7, 9}}},
        {"system common skipped", {0xF2, 1, 2, 0xF3, 4, 0xB0, 1, 1}, {{0xB0, 1, 1}}},
        {"a message cut short", {0xB0, 7}, {}},
        {"a message cut by another", {0xB0, 7, 0x90, 36, 1}, {{0x90, 36, 1}}},
        {"stray data", {1, 2, 3}, {}},
        {"sysex never ended", {0xF0, 1, 2, 3}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        Split split;
        split_midi_bytes(c.bytes.data(), c.bytes.size(), &split, keep);
        EXPECT_EQ(split.messages, c.messages) << c.what;
    }
}

}  // namespace
}  // namespace quild
