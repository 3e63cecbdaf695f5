/*
 * Builds the corner pin's square-to-quad matrix in closed form and inverts 3 x 3 matrices by
 * cofactors. square_to_quad reports success only when the matrix can also be inverted, so a caller
 * holding true can call invert on it. convex_clockwise is the shape test for a corner pin or a
 * mesh cell.
 */
#include "output/homography.h"

#include <cmath>

namespace quild::output {

namespace {

// Below this a determinant counts as zero: points closer to a line than
// about a millionth of a pixel squared.
constexpr double kTiny = 1e-12;

// The z of (a - o) x (b - o): positive when o, a, b turn clockwise on a y-down picture.
double cross(Point o, Point a, Point b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

Point Homography::apply(Point p) const {
    const double w = depth(p);
    return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

double Homography::depth(Point p) const {
    return m[6] * p.x + m[7] * p.y + m[8];
}

bool square_to_quad(const std::array<Point, 4>& q, Homography& out) {
    // Both sums are zero exactly when q0 + q2 = q1 + q3, a parallelogram. g and h then stay 0 and
    // the map is affine.
    const double sx = q[0].x - q[1].x + q[2].x - q[3].x;
    const double sy = q[0].y - q[1].y + q[2].y - q[3].y;
    double g = 0;
    double h = 0;
    if (sx != 0 || sy != 0) {
        // Heckbert's closed form for a projective square-to-quad map.
        const double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x;
        const double dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y;
        // The two edges leaving q2. A determinant near zero puts q1, q2 and q3 on one line.
        const double det = dx1 * dy2 - dx2 * dy1;
        if (std::fabs(det) < kTiny) return false;
        g = (sx * dy2 - dx2 * sy) / det;
        h = (dx1 * sy - sx * dy1) / det;
    }
    // Check at (s, t) = (1, 0): X = m0 + m2 = q1.x (1 + g) and W = g + 1, so X / W = q1.x.
    out.m = {q[1].x - q[0].x + g * q[1].x,
             q[3].x - q[0].x + h * q[3].x,
             q[0].x,
             q[1].y - q[0].y + g * q[1].y,
             q[3].y - q[0].y + h * q[3].y,
             q[0].y,
             g,
             h,
             1.0};
    // The inverse is built only to test that one exists, and then discarded.
    Homography inverse;
    return invert(out, inverse);
}

bool invert(const Homography& h, Homography& out) {
    const auto& a = h.m;
    // Cofactors of the first row. det expands along that row, and out is the adjugate divided by
    // det.
    const double c0 = a[4] * a[8] - a[5] * a[7];
    const double c1 = a[5] * a[6] - a[3] * a[8];
    const double c2 = a[3] * a[7] - a[4] * a[6];
    const double det = a[0] * c0 + a[1] * c1 + a[2] * c2;
    // A NaN or infinite determinant is rejected along with a near-zero one.
    if (!std::isfinite(det) || std::fabs(det) < kTiny) return false;
    const double r = 1.0 / det;
    out.m = {c0 * r, (a[2] * a[7] - a[1] * a[8]) * r, (a[1] * a[5] - a[2] * a[4]) * r,
             c1 * r, (a[0] * a[8] - a[2] * a[6]) * r, (a[2] * a[3] - a[0] * a[5]) * r,
             c2 * r, (a[1] * a[6] - a[0] * a[7]) * r, (a[0] * a[4] - a[1] * a[3]) * r};
    return true;
}

bool convex_clockwise(const std::array<Point, 4>& q) {
    // With y growing downwards, a clockwise turn has a positive cross product.
    for (int i = 0; i < 4; ++i) {
        // Written as !(... > kTiny) so that a NaN cross product also fails. Every consecutive
        // triple, wrapping round, must turn clockwise.
        if (!(cross(q[i], q[(i + 1) % 4], q[(i + 2) % 4]) > kTiny)) return false;
    }
    return true;
}

}  // namespace quild::output
