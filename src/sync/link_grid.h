// Show time on a Link session's beat timeline.
//
// Show time maps to beats at a fixed tempo (--link-bpm): at 120 BPM one beat
// is 500 ms of show. The session's quantum is the show's length in beats,
// rounded up to whole bars of 4 beats, so the phase within the quantum is the
// show position: every peer that plays the same show at the same tempo reads
// the same show time from the same phase.
#pragma once

namespace quild::sync {

struct LinkGrid {
    double bpm = 120.0;    // beats per minute of show time
    double quantum = 4.0;  // beats in one cycle of the show
};

// A show with no known end cycles every hour.
inline constexpr double kOpenShowMs = 3'600'000.0;

// The grid of a show `length_ms` long (0 or less: no known end) at `bpm`.
LinkGrid link_grid(double length_ms, double bpm);

double beats_of_ms(const LinkGrid& grid, double ms);
double ms_of_beats(const LinkGrid& grid, double beats);
// One cycle (the quantum) in milliseconds of show time.
double cycle_ms(const LinkGrid& grid);
// `a_ms - b_ms` taken the short way round the cycle: in [-cycle/2, cycle/2).
double cycle_difference_ms(const LinkGrid& grid, double a_ms, double b_ms);

}  // namespace quild::sync
