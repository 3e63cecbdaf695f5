// The soft edge of an output whose picture overlaps a neighbour's.
//
// Across the overlap the edge's weight falls from 1 to 0 along
//
//     f(x) = (2x)^2 / 2            for x < 1/2
//     f(x) = 1 - (2 - 2x)^2 / 2    for x >= 1/2
//
// (x is 0 at the output's outer edge and 1 at the overlap's inner end), so
// that f(x) + f(1 - x) = 1: two projectors whose edges overlap give together
// the light of one. A projector turns a pixel value v into light about
// v^gamma, so the pixel is multiplied by f(x)^(1 / gamma), which gives the
// light f(x). The weight rises monotonically from 0 to 1.
#pragma once

namespace quild::output {

// The light an edge lets through at `x` (clamped to [0, 1]).
double blend_light(double x);

// The factor a pixel is multiplied by at `x`, for a projector of `gamma`.
double blend_weight(double x, double gamma);

}  // namespace quild::output
