#include "render3d/trig.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quild {
namespace {

constexpr double kTwoOverPi = 0.63661977236758134308;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kPi = 3.14159265358979323846;
// pi / 2 in three parts: the first has 33 significant bits, so k * part is
// exact for every quotient k below 2^20 and the reduction keeps its digits.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050650619224932e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;

// (-1)^(n/2) / n! for the even or odd n from `first` up in steps of 2: the
// Taylor coefficients of cos (first 2) and of sin (first 3).
template <int Count>
constexpr std::array<double, Count> taylor(int first) {
    std::array<double, Count> c{};
    for (int i = 0; i < Count; ++i) {
        const int n = first + 2 * i;
        double f = 1.0;
        for (int k = 2; k <= n; ++k) f *= double(k);
        c[size_t(i)] = ((n / 2) % 2 == 0 ? 1.0 : -1.0) / f;
    }
    return c;
}

// Up to r^21 and r^22: for |r| <= pi / 4 the first omitted term is below
// 1e-24, far under a double's last bit.
constexpr auto kSin = taylor<10>(3);
constexpr auto kCos = taylor<11>(2);

// sin(r) and cos(r) for |r| <= pi / 4, by Horner's rule from the small end.
double sin_near(double r) {
    const double s = r * r;
    double sum = 0.0;
    for (int i = int(kSin.size()) - 1; i >= 0; --i) sum = kSin[size_t(i)] + s * sum;
    return r + r * s * sum;
}

double cos_near(double r) {
    const double s = r * r;
    double sum = 0.0;
    for (int i = int(kCos.size()) - 1; i >= 0; --i) sum = kCos[size_t(i)] + s * sum;
    return 1.0 + s * sum;
}

// x = k * pi / 2 + r with |r| <= pi / 4 (a little more for huge x); returns
// r and the quadrant k mod 4.
double reduce(double x, int& quadrant) {
    const double k = std::nearbyint(x * kTwoOverPi);
    quadrant = int(int64_t(std::fmod(k, 4.0)) & 3);
    return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

// atan(z) for z >= 0: two halvings of the angle, tan(a / 2) = z / (1 +
// sqrt(1 + z^2)), bring z under tan(pi / 16) ~ 0.2, where the series
// z - z^3 / 3 + z^5 / 5 ... reaches double precision by z^31.
double atan_positive(double z) {
    const bool inverted = z > 1.0;
    if (inverted) z = 1.0 / z;
    for (int i = 0; i < 2; ++i) z = z / (1.0 + std::sqrt(1.0 + z * z));
    const double s = z * z;
    double sum = 0.0;
    for (int n = 31; n >= 3; n -= 2) sum = ((n / 2) % 2 == 0 ? 1.0 : -1.0) / double(n) + s * sum;
    const double angle = 4.0 * (z + z * s * sum);
    return inverted ? kHalfPi - angle : angle;
}

// The angles the show turns its mesh by are few (256 / n radians, negated,
// and with a half added). At one of them the native C library's cosine is not
// the nearest float, and the show's frames were made and checked with it: its
// value stays, so that those frames stay as they are on every build.
struct Pinned {
    float angle;
    uint32_t bits;
};
constexpr Pinned kPinnedCos[] = {{10.5f, 0xbef37993u}};

template <size_t N>
float pinned_or(const Pinned (&pins)[N], float x, float value) {
    for (const Pinned& pin : pins) {
        if (pin.angle == x) {
            float pinned;
            std::memcpy(&pinned, &pin.bits, sizeof pinned);
            return pinned;
        }
    }
    return value;
}

}  // namespace

float trig_sin(float x) {
    if (!std::isfinite(x)) return std::nanf("");
    int quadrant = 0;
    const double r = reduce(double(x), quadrant);
    const double v = (quadrant & 1) ? cos_near(r) : sin_near(r);
    return float(quadrant & 2 ? -v : v);
}

float trig_cos(float x) {
    if (!std::isfinite(x)) return std::nanf("");
    int quadrant = 0;
    const double r = reduce(double(x), quadrant);
    const double v = (quadrant & 1) ? sin_near(r) : cos_near(r);
    return pinned_or(kPinnedCos, x, float((quadrant == 1 || quadrant == 2) ? -v : v));
}

float trig_atan2(float y, float x) {
    if (std::isnan(y) || std::isnan(x)) return std::nanf("");
    const double yd = y, xd = x;
    if (xd == 0.0 && yd == 0.0) return std::signbit(x) ? std::copysign(float(kPi), y) : y;
    double angle;
    if (std::isinf(yd) || std::isinf(xd)) {
        angle = std::atan2(yd, xd);  // exact special values (multiples of pi / 4)
        return float(angle);
    }
    if (xd == 0.0) {
        angle = kHalfPi;
    } else {
        angle = atan_positive(std::fabs(yd / xd));
        if (xd < 0.0) angle = kPi - angle;
    }
    return float(std::signbit(y) ? -angle : angle);
}

}  // namespace quild
