/*
 * Gives the soft edge's light at x, a piecewise quadratic, and the factor that turns a pixel into
 * that light through gamma.
 */
#include "output/blend_ramp.h"

#include <algorithm>
#include <cmath>

namespace quild::output {

double blend_light(double x) {
    x = std::clamp(x, 0.0, 1.0);
    if (x < 0.5) return 2.0 * x * x;
    const double rest = 1.0 - x;
    return 1.0 - 2.0 * rest * rest;
}

double blend_weight(double x, double gamma) {
    const double light = blend_light(x);
    if (light <= 0.0) return 0.0;
    return std::pow(light, 1.0 / gamma);
}

}  // namespace quild::output
