// A controller map: rules that turn the messages of a MIDI controller or an
// OSC control surface into events of the score's vocabulary.
//
// One rule per line, a source, "->", and an event written as the score writes
// it (name,argument):
//
//   note 1 36       -> fader,strobo
//   cc * 21         -> midi,101,{value}
//   cc14 1 1        -> value,cross_fade,{value:0..255}
//   osc /1/fader1   -> midi,101,{value:0..127}
//   sound onset     -> fader,strobo
//   sound band 6 > 0.7 ~ 100ms -> effect,up,quild_tv
//
// Sources: note, noteoff, cc, cc14 (controller 0-31 with its fine half 32-63),
// program (a channel 1-16 or *, then a number 0-127 or *), pitchbend (a
// channel), osc (an address), sound (what the show hears: level, band 1-8,
// onset, beat or tempo; see events/sound_match.h). The argument may hold one
// placeholder: {value} writes the source's value, {value:LO..HI} maps the
// source's range onto LO..HI. Blank lines and lines starting with # are
// skipped, and " #" starts a comment at the end of a line.
//
// A sound rule on a value (level, band, tempo) either fires when the value
// crosses a threshold upwards (`> X`: 0..1, or BPM for tempo) or writes the
// value with a placeholder whenever what it writes changes; `~ 100ms` (or
// `~ 10ms/300ms`, attack/release) smooths the value first. Onset and beat
// are triggers.
//
// Every event a rule can make is checked here against the rule for text from
// outside (events/outside_text.h) at both ends of its range, so a map that
// loads never makes an event the live path would refuse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quild {

enum class ControlSource : uint8_t { Note, NoteOff, Cc, Cc14, PitchBend, Program, Osc, Sound };

// What a sound rule listens to.
enum class SoundFeature : uint8_t { Level, Band, Onset, Beat, Tempo };

inline constexpr int32_t kAnyControl = -1;  // a channel or number written "*"

enum class Placeholder : uint8_t { None, Value, Scaled };

struct ControlRule {
    ControlSource source = ControlSource::Note;
    int32_t channel = kAnyControl;  // 0-15
    int32_t number = kAnyControl;   // note, controller or program; a sound band 0-7
    std::string address;            // osc
    std::string name;               // the event's name
    std::string before;             // the argument up to the placeholder (all of it without one)
    std::string after;              // the argument after the placeholder
    Placeholder placeholder = Placeholder::None;
    int32_t low = 0;  // {value:LO..HI}
    int32_t high = 0;
    int32_t line = 0;  // 1-based line of the map file
    // sound
    SoundFeature sound = SoundFeature::Level;
    bool has_threshold = false;  // fires when the value crosses `threshold` upwards
    float threshold = 0;
    int32_t attack_ms = 0;   // smoothing of a rising value; 0: none
    int32_t release_ms = 0;  // of a falling one
};

struct ControlMap {
    std::vector<ControlRule> rules;
    bool claims_osc = false;    // some rule listens to an OSC address
    bool claims_sound = false;  // some rule listens to sound
};

struct ControlMapError {
    int32_t line = 0;
    std::string text;
};

// The range of the source's value: 0..127, 0..16383 for cc14 and pitchbend;
// an OSC value is a float 0..1 (an int is taken as 0..127, true/false as 1/0).
struct SourceRange {
    double low = 0;
    double high = 127;
};
SourceRange source_range(ControlSource source);
// The range of one rule's value: its source's, and for sound its feature's
// (0..1 for level, bands and the triggers; 0..300 BPM for tempo).
SourceRange rule_range(const ControlRule& rule);

// A sound rule's value is a trigger (onset, beat) rather than a level.
bool is_sound_trigger(SoundFeature feature);

// Reads one line into `rule`; false with `error` saying what is wrong. A blank
// or comment line is true with `blank` set.
bool parse_control_rule(std::string_view line, ControlRule& rule, bool& blank, std::string& error);

// Reads a whole map; every bad line is listed in `errors` (empty: the map is good).
void parse_control_map(std::string_view text, ControlMap& map,
                       std::vector<ControlMapError>& errors);

// The line a rule is written as (what MIDI learn appends to a map).
std::string control_rule_text(const ControlRule& rule);

}  // namespace quild
