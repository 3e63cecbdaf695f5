// Matrix arithmetic, planes, the view transform and the projection.
//
// Points are row vectors multiplied on the left: (x, y, z) becomes
// (x, y, z) x upper-left 3 x 3 + row 3. Row 3 is the translation; the fourth
// column takes part in products but never in transforming a point (there is
// no homogeneous division). Every builder pre-multiplies: the new factor
// stands on the left, so it acts in the object's own frame.
// View space: x right, y up, z away from the viewer. Angles in radians.
#pragma once

#include <array>
#include <cstdint>

#include "render3d/mesh.h"

namespace quild {

// (a, b, c, d): a point p is inside when a p.x + b p.y + c p.z + d >= 0.
using Plane = std::array<float, 4>;

inline constexpr float kProjectionScale = 256.0f;  // pixels per unit at depth 1

// Screen coordinates beyond this magnitude cannot be traced in 16.16 fixed
// point; the projection stores kNoScreen for them (and for depth 0).
inline constexpr int32_t kScreenLimit = 32767;
inline constexpr int32_t kNoScreen = INT32_MIN;

void matrix_identity(Matrix& m);
// out = b x a; out may alias a or b.
void matrix_multiply(const Matrix& a, const Matrix& b, Matrix& out);
void matrix_rotate_x(Matrix& m, float angle);
void matrix_rotate_y(Matrix& m, float angle);
void matrix_rotate_z(Matrix& m, float angle);
void matrix_translate(Matrix& m, float tx, float ty, float tz);
// Multiplies row 3 of m (translation and m33) by s.
void matrix_scale_w(Matrix& m, float s);

// out = affine inverse of src (its fourth column ignored). A singular src
// prints "invert_matrix: det = 0 !" on standard output and ends the process
// with status 1. out must not be src.
void invert_matrix(const Matrix& src, Matrix& out);

float plane_distance(const Plane& plane, float x, float y, float z);
// Moves a plane by m (which must keep angles). The normal must not be zero.
void transform_plane(const Plane& plane, Plane& out, const Matrix& m);

// View positions of the unclipped records: points with row 3, directions without.
void transform_object(Object& object, const Matrix& camera);
// Screen positions of every record, truncated toward zero. A record whose
// position is not finite or lies beyond kScreenLimit gets kNoScreen in that
// coordinate, so no out-of-range value can reach the rasteriser.
void project_object(Object& object);

}  // namespace quild
