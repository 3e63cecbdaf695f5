// Matrix builders, affine inversion and plane transform.
#include "render3d/matrix.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/frame.h"
#include "render3d/trig.h"

namespace quild {
namespace {

// m = f x m
void premultiply(Matrix& m, const Matrix& f) {
    // Passing m as both input and output works because matrix_multiply builds its product in a
    // temporary before writing out.
    matrix_multiply(m, f, m);
}

}  // namespace

void matrix_identity(Matrix& m) {
    m.fill(0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void matrix_multiply(const Matrix& a, const Matrix& b, Matrix& out) {
    // Element (r, c) sums row r of b against column c of a, so out = b x a; t holds the result
    // until the end so out may alias an operand.
    Matrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[4 * r + c] = b[4 * r + 0] * a[0 + c] + b[4 * r + 1] * a[4 + c] +
                           b[4 * r + 2] * a[8 + c] + b[4 * r + 3] * a[12 + c];
    out = t;
}

void matrix_rotate_x(Matrix& m, float angle) {
    float c = trig_cos(angle), s = trig_sin(angle);
    premultiply(m, {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1});
}

void matrix_rotate_y(Matrix& m, float angle) {
    float c = trig_cos(angle), s = trig_sin(angle);
    premultiply(m, {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1});
}

void matrix_rotate_z(Matrix& m, float angle) {
    float c = trig_cos(angle), s = trig_sin(angle);
    premultiply(m, {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

void matrix_translate(Matrix& m, float tx, float ty, float tz) {
    premultiply(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1});
}

void matrix_scale_w(Matrix& m, float s) {
    premultiply(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, s});
}

void invert_matrix(const Matrix& m, Matrix& out) {
    auto at = [&m](int r, int c) { return m[4 * r + c]; };
    float o00 = at(1, 1) * at(2, 2) - at(2, 1) * at(1, 2);
    float o01 = at(2, 1) * at(0, 2) - at(2, 2) * at(0, 1);
    float o02 = at(1, 2) * at(0, 1) - at(1, 1) * at(0, 2);
    // First-column cofactor expansion of the upper 3 x 3; a NaN determinant ends the process just
    // as a zero one does.
    float det = at(0, 0) * o00 + at(1, 0) * o01 + at(2, 0) * o02;
    if (det == 0.0f || std::isnan(det)) {
        std::fputs("invert_matrix: det = 0 !\n", stdout);
        std::fflush(stdout);
        std::_Exit(1);
    }
    float o10 = at(2, 0) * at(1, 2) - at(1, 0) * at(2, 2);
    float o11 = at(0, 0) * at(2, 2) - at(2, 0) * at(0, 2);
    float o12 = at(1, 0) * at(0, 2) - at(0, 0) * at(1, 2);
    float o20 = at(2, 1) * at(1, 0) - at(1, 1) * at(2, 0);
    float o21 = at(2, 0) * at(0, 1) - at(2, 1) * at(0, 0);
    float o22 = at(1, 1) * at(0, 0) - at(1, 0) * at(0, 1);
    out = {o00 / det, o01 / det, o02 / det, 0.0f,  //
           o10 / det, o11 / det, o12 / det, 0.0f,  //
           o20 / det, o21 / det, o22 / det, 0.0f,  //
           0.0f,      0.0f,      0.0f,      1.0f};
    // Row 3 becomes -(src row 3 x inverted 3 x 3), which cancels src's translation for row-vector
    // points; the fourth column is always 0, 0, 0, 1.
    for (int c = 0; c < 3; ++c)
        out[12 + c] = -(out[c] * at(3, 0) + out[4 + c] * at(3, 1) + out[8 + c] * at(3, 2));
}

float plane_distance(const Plane& p, float x, float y, float z) {
    return p[0] * x + p[1] * y + p[2] * z + p[3];
}

void transform_plane(const Plane& plane, Plane& out, const Matrix& m) {
    const float a = plane[0], b = plane[1], c = plane[2], d = plane[3];
    // A point on the plane, moved by m including its translation.
    float px = m[12], py = m[13], pz = m[14];
    if (d != 0.0f) {
        // For (0, 0, 2, -10), k = 2 and t = 5: the point (0, 0, 5) lies on the plane and maps to 5
        // x row 2 of m plus row 3. With d = 0 the origin, mapped to row 3, is used.
        int k = a != 0.0f ? 0 : (b != 0.0f ? 1 : 2);
        float t = -d / plane[std::size_t(k)];
        px += t * m[4 * k + 0];
        py += t * m[4 * k + 1];
        pz += t * m[4 * k + 2];
    }
    // The normal goes through the upper 3 x 3 alone, which holds only for an angle-keeping m; the
    // new d puts the moved point on the moved plane.
    float na = a * m[0] + b * m[4] + c * m[8];
    float nb = a * m[1] + b * m[5] + c * m[9];
    float nc = a * m[2] + b * m[6] + c * m[10];
    out = {na, nb, nc, -(na * px + nb * py + nc * pz)};
}

void transform_object(Object& object, const Matrix& camera) {
    Matrix inverse;
    invert_matrix(camera, inverse);
    Matrix l;
    // l = object.matrix x inverse(camera): a point is placed in the world first, then brought into
    // the camera's frame.
    matrix_multiply(inverse, object.matrix, l);
    auto turn = [&l](VertexRecord& r) {
        r.view_x = r.x * l[0] + r.y * l[4] + r.z * l[8];
        r.view_y = r.x * l[1] + r.y * l[5] + r.z * l[9];
        r.view_z = r.x * l[2] + r.y * l[6] + r.z * l[10];
    };
    const std::size_t n = std::size_t(object.record_count);
    for (std::size_t i = 0; i < n; ++i) {
        VertexRecord& r = object.records[i];
        // Clipped records keep their earlier view values.
        if (r.kind != kRecordPoint || r.clipped) continue;
        turn(r);
        r.view_x += l[12];
        r.view_y += l[13];
        r.view_z += l[14];
    }
    for (std::size_t i = 0; i < n; ++i) {
        VertexRecord& r = object.records[i];
        // Directions such as face normals are turned but never translated.
        if (r.kind == kRecordDirection && !r.clipped) turn(r);
    }
}

namespace {

// Truncates toward zero, or kNoScreen when the value is not finite or out of range.
int32_t to_screen(float value) {
    // The negated test also rejects NaN; 32767.9 truncates to 32767, while 32768.0 gives
    // kNoScreen.
    if (!(std::fabs(value) < float(kScreenLimit) + 1.0f)) return kNoScreen;
    return int32_t(value);
}

}  // namespace

void project_object(Object& object) {
    const float half_w = float(kFrameWidth) * 0.5f;
    const float half_h = float(kFrameHeight) * 0.5f;
    const std::size_t n = std::size_t(object.record_count);
    for (std::size_t i = 0; i < n; ++i) {
        VertexRecord& r = object.records[i];
        // Clipped and direction records are projected too; depth 0 gives an infinite or NaN
        // quotient that becomes kNoScreen. View (1, 0.5, 2) lands 128 pixels right of and 64 above
        // the centre.
        r.screen_x = to_screen(half_w + r.view_x * kProjectionScale / r.view_z);
        r.screen_y = to_screen(half_h - r.view_y * kProjectionScale / r.view_z);
    }
}

}  // namespace quild
