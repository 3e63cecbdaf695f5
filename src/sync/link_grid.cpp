/*
 * Converts show milliseconds to and from beats at the grid's tempo, and measures places within the
 * bar.
 */
#include "sync/link_grid.h"

#include <cmath>

namespace quild::sync {

double beats_of_ms(const LinkGrid& grid, double ms) {
    return ms * grid.bpm / 60000.0;
}

double ms_of_beats(const LinkGrid& grid, double beats) {
    return beats * 60000.0 / grid.bpm;
}

double bar_difference(double a, double b) {
    const double d = std::fmod(a - b, kLinkQuantum);
    const double wrapped = d < 0 ? d + kLinkQuantum : d;  // [0, quantum)
    // Example: 3.5 minus 0.5 wraps to 3, past half a bar, so it gives -1; 0.5 minus 3.5 gives -3,
    // shifted to 1.
    return wrapped >= kLinkQuantum / 2 ? wrapped - kLinkQuantum : wrapped;
}

double bar_at_or_after(double beat) {
    return std::ceil(beat / kLinkQuantum) * kLinkQuantum;
}

}  // namespace quild::sync
