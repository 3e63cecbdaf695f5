// Turns the section table into timed events: the section's transition and
// cues, the fader's controller sweep (MIDI controller 101), and a key release
// half a beat after every key press.
#include "score.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "show_plan.h"

namespace showkit {
namespace {

// Longest name and argument add accepts; anything longer throws and stops the whole score.
constexpr std::size_t kMaxName = 19;
constexpr std::size_t kMaxArgument = 31;
// Widest wrapped comment line, counting the leading "#"; a single longer word still goes out whole
// on its own line.
constexpr std::size_t kCommentWidth = 100;

struct Event {
    int ms;
    std::string name;
    std::string argument;
};

// Formats e.g. 3723456 ms as "01:02:03.456"; hours are not wrapped, so they simply grow past two
// digits.
std::string clock_text(int ms) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return buf;
}

void add(std::vector<Event>& out, int ms, std::string name, std::string argument) {
    if (name.size() > kMaxName || argument.size() > kMaxArgument)
        throw std::runtime_error("score event too long: " + name + "," + argument);
    out.push_back({ms, std::move(name), std::move(argument)});
}

// Rounds to the nearest millisecond, e.g. beat 16.5 gives 8250 ms.
int beat_ms(float beat) {
    return int(std::lround(beat * float(kBeatMs)));
}

// Clamps, so 130 is written as "101,127" and -3 as "101,0".
void add_controller(std::vector<Event>& out, int ms, int value) {
    add(out, ms, "midi", "101," + std::to_string(std::clamp(value, 0, 127)));
}

// Controller 101 events for the section's fader move, every half beat (or
// three per beat for pulses).
void fader_events(std::vector<Event>& out, const Section& s, int start) {
    const int beats = s.bars * kBeatsPerBar;
    const float span = float(s.high - s.low);
    switch (s.fader) {
        case FaderMove::kNone:
            return;
        case FaderMove::kPulse:
            // Three events 0, 125 and 250 ms into each beat: high, the integer midpoint, then low,
            // which holds until the next beat; low 0 and high 96 gives 96, 48, 0.
            for (int b = 0; b < beats; ++b) {
                add_controller(out, start + b * kBeatMs, s.high);
                add_controller(out, start + b * kBeatMs + kBeatMs / 4, (s.high + s.low) / 2);
                add_controller(out, start + b * kBeatMs + kBeatMs / 2, s.low);
            }
            return;
        default:
            break;
    }
    const int steps = beats * 2;  // one event every half beat, the last half a beat before the end
    for (int i = 0; i < steps; ++i) {
        // Runs from exactly 0 to exactly 1; steps is even, so steps - 1 is never zero inside the
        // loop.
        const float t = float(i) / float(steps - 1);
        float level = 0.0f;
        switch (s.fader) {
            case FaderMove::kRampUp:
                level = t;
                break;
            case FaderMove::kRiseFall:
                // Peaks mid-section; with 64 steps t never equals 0.5, so the top is about 0.984
                // of the span, at step 31.
                level = 1.0f - std::fabs(2.0f * t - 1.0f);
                break;
            case FaderMove::kSway:
                // Uses the step index, not t: one period is 16 half beats (two bars) whatever the
                // section length, starting at low.
                level = 0.5f - 0.5f * std::cos(float(i) / 16.0f * 2.0f * 3.14159265f);
                break;
            default:
                break;
        }
        add_controller(out, start + i * kBeatMs / 2, s.low + int(std::lround(level * span)));
    }
}

// Greedy wrap: a word joins the current "#" line unless that would pass kCommentWidth, which
// flushes the line first; the last line is always written, even for empty text.
void comment(std::string& text, const std::string& words) {
    std::string line = "#";
    std::size_t pos = 0;
    while (pos < words.size()) {
        std::size_t next = words.find(' ', pos);
        if (next == std::string::npos) next = words.size();
        const std::string word = words.substr(pos, next - pos);
        if (line.size() + 1 + word.size() > kCommentWidth) {
            text.append(line).push_back('\n');
            line.assign(1, '#');
        }
        line.push_back(' ');
        line.append(word);
        pos = next + 1;
    }
    text.append(line).push_back('\n');
}

}  // namespace

std::string make_score() {
    std::string text;
    comment(text, "ORVANE QUILD: the default show, written by showkit.");
    comment(text,
            "The soundtrack runs at " + std::to_string(kBeatsPerMinute) +
                " beats per minute: a beat is 500 ms, a bar 2 s. Every event sits on a beat or "
                "a quarter of one. Controller 101 is the fader (0..127, doubled onto 0..255); "
                "every key press is released half a beat later.");
    text += clock_text(0) + ",start\n";
    const auto& sections = show_sections();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        const int start = section_start_ms(i);
        std::vector<Event> events;
        add(events, start, "fader", s.transition);
        for (const Cue& cue : s.cues) {
            add(events, start + beat_ms(cue.beat), cue.name, cue.argument);
            // For example, a press at beat 24 is released 12250 ms into the section.
            if (cue.name == "key_down")
                add(events, start + beat_ms(cue.beat + 0.5f), "key_up", cue.argument);
        }
        fader_events(events, s, start);
        // Stable, so equal times keep insertion order: transition, then cues in table order, then
        // controller events, as with the breakdown's eight fader cues on one beat.
        std::stable_sort(events.begin(), events.end(),
                         [](const Event& a, const Event& b) { return a.ms < b.ms; });
        text += "\n";
        comment(text, "Section " + std::to_string(i + 1) + " at " + clock_text(start) + " (" +
                          std::to_string(s.bars) + " bars, " + s.transition + "): " + s.title);
        for (const Event& e : events)
            text += clock_text(e.ms) + "," + e.name + (e.argument.empty() ? "" : "," + e.argument) +
                    "\n";
    }
    text += "\n";
    text += clock_text(show_length_ms()) + ",end\n";
    text += "EOF\n";
    return text;
}

}  // namespace showkit
