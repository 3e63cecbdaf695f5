// Show time on a Link session's beat timeline.
//
// Show time maps to beats at a fixed tempo (--link-bpm): at 120 BPM one beat
// is 500 ms of show. Bars are 4 beats, the quantum every Link peer plays
// phrases on: the session's beat at quantum 4 has the same phase (its place
// within the bar) on every peer, while the count of beats itself is each
// peer's own.
#pragma once

namespace quild::sync {

// Beats in a bar: the quantum quild reads and leads the session at.
inline constexpr double kLinkQuantum = 4.0;

struct LinkGrid {
    double bpm = 120.0;  // beats per minute of show time
};

double beats_of_ms(const LinkGrid& grid, double ms);
double ms_of_beats(const LinkGrid& grid, double beats);

// `a - b` in beats taken the short way round the bar: in [-2, 2).
double bar_difference(double a, double b);
// The first bar line at or after `beat`.
double bar_at_or_after(double beat);

}  // namespace quild::sync
