// Plane projective maps (homographies) and the quadrilaterals they come from.
//
// A corner pin sends the unit square (s, t in [0, 1]) onto four points of
// an output: (0, 0) to the first, (1, 0) to the second, (1, 1) to the third
// and (0, 1) to the fourth, straight lines staying straight. The map is the
// 3 x 3 matrix H with (X, Y, W) = H (s, t, 1) and the point (X / W, Y / W).
// Everything is in double precision; building a map is not per-frame work.
#pragma once

#include <array>

#include "output/output_spec.h"

namespace quild::output {

struct Homography {
    std::array<double, 9> m{};  // row-major

    Point apply(Point p) const;
    // W of the point before the division: positive on the side of the plane
    // the quadrilateral lies on.
    double depth(Point p) const;
};

// The map of the unit square onto `quad` (clockwise from the top left).
// False when three of the points lie on one line (no such map).
bool square_to_quad(const std::array<Point, 4>& quad, Homography& out);

// The inverse map; false when the matrix is singular.
bool invert(const Homography& h, Homography& out);

// True when the four points, in this order, go round a convex shape
// clockwise on a picture whose y grows downwards, with no three on a line:
// the shape a corner pin or a mesh cell may take.
bool convex_clockwise(const std::array<Point, 4>& quad);

}  // namespace quild::output
