// The plan of the default show: a table of sections on a 120 BPM grid that
// both the score and the soundtrack are generated from, so events sit on the
// music's beats.
#pragma once

#include <string>
#include <vector>

namespace showkit {

inline constexpr int kBeatsPerMinute = 120;
inline constexpr int kBeatMs = 60000 / kBeatsPerMinute;  // 500 ms
inline constexpr int kBeatsPerBar = 4;
inline constexpr int kBarMs = kBeatMs * kBeatsPerBar;  // 2 s

// How the fader (MIDI controller 101) moves through a section.
enum class FaderMove {
    kNone,      // no controller events
    kRampUp,    // 0 to 127 over the section
    kRiseFall,  // 0 up to 127 by the middle, back to 0 at the end
    kPulse,     // a jump to `high` on every beat, falling off during the beat
    kSway,      // a sine between low and high, one period every two bars
};

// The soundtrack's arrangement of a section.
enum class Arrangement { kPad, kPadBass, kGroove, kFull, kBreak, kOutro };

struct Cue {
    float beat;  // beats from the start of the section
    std::string name;
    std::string argument;
};

struct Section {
    const char* title;  // written as a comment above the section
    int bars;
    const char* transition;
    FaderMove fader;
    int low, high;  // controller range of the fader move (0..127)
    Arrangement music;
    std::vector<Cue> cues;
};

// Every section of the show, in order.
const std::vector<Section>& show_sections();
// Length of the show in milliseconds (the "end" entry's time).
int show_length_ms();
// Start time of section i in milliseconds.
int section_start_ms(std::size_t index);

}  // namespace showkit
