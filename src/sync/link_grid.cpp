#include "sync/link_grid.h"

#include <algorithm>
#include <cmath>

namespace quild::sync {

LinkGrid link_grid(double length_ms, double bpm) {
    LinkGrid grid;
    grid.bpm = bpm;
    const double beats = beats_of_ms(grid, length_ms > 0 ? length_ms : kOpenShowMs);
    // A length a rounding error over a whole bar is that bar.
    grid.quantum = std::max(1.0, std::ceil(beats / 4.0 - 1e-9)) * 4.0;
    return grid;
}

double beats_of_ms(const LinkGrid& grid, double ms) {
    return ms * grid.bpm / 60000.0;
}

double ms_of_beats(const LinkGrid& grid, double beats) {
    return beats * 60000.0 / grid.bpm;
}

double cycle_ms(const LinkGrid& grid) {
    return ms_of_beats(grid, grid.quantum);
}

double cycle_difference_ms(const LinkGrid& grid, double a_ms, double b_ms) {
    const double cycle = cycle_ms(grid);
    const double d = std::fmod(a_ms - b_ms, cycle);
    const double wrapped = d < 0 ? d + cycle : d;  // [0, cycle)
    return wrapped >= cycle / 2 ? wrapped - cycle : wrapped;
}

}  // namespace quild::sync
