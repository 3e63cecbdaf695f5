/*
 * Checks the 4 × 4 float matrix helpers and the per-object steps built on them: builders,
 * multiply, inverse, plane transform, then transform_object into view space and project_object to
 * screen pixels. Points are row vectors with the translation in elements 12 to 14, which apply
 * reproduces. Each test starts from identity and checks either exact elements or where sample
 * points land.
 */
#include "render3d/matrix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>

namespace quild {
namespace {

// A quarter turn in float radians, so rotated results land near whole numbers rather than on them,
// and are checked with a tolerance.
constexpr float kHalfPi = 1.57079632679f;

Matrix identity() {
    Matrix m;
    matrix_identity(m);
    return m;
}

// Moves a point by a matrix the way the renderer does (row vector, row 3 added).
std::array<float, 3> apply(const Matrix& m, float x, float y, float z) {
    // Output component j sums x, y and z times elements j, 4 + j and 8 + j, then adds m[12 + j];
    // element 15 is never read here.
    return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
            x * m[2] + y * m[6] + z * m[10] + m[14]};
}

void expect_near(const std::array<float, 3>& got, const std::array<float, 3>& want) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-6f) << "component " << i;
}

// With row vectors, a quarter turn about x sends +y to +z, about y sends +x to −z, and about z
// sends +x to +y.
TEST(Matrix, QuarterTurnsAboutEachAxis) {
    Matrix m = identity();
    matrix_rotate_x(m, kHalfPi);
    expect_near(apply(m, 0, 1, 0), {0, 0, 1});
    m = identity();
    matrix_rotate_y(m, kHalfPi);
    expect_near(apply(m, 1, 0, 0), {0, 0, -1});
    m = identity();
    matrix_rotate_z(m, kHalfPi);
    expect_near(apply(m, 1, 0, 0), {0, 1, 0});
}

TEST(Matrix, BuildersPremultiplySoRotationTurnsInPlace) {
    Matrix m = identity();
    matrix_translate(m, 5, 6, 7);
    // Traced: (1, 0, 0) is first turned to (0, 1, 0), then moved by (5, 6, 7) to (5, 7, 7); had
    // the offset been turned too, it would read (−6, 5, 7).
    matrix_rotate_z(m, kHalfPi);
    // Rotation acts first in the object's frame; the position stays in row 3.
    expect_near(apply(m, 1, 0, 0), {5, 7, 7});
    // The rotation leaves row 3 exactly as the translate wrote it.
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[13], 6.0f);
    EXPECT_EQ(m[14], 7.0f);
}

TEST(Matrix, MultiplyIsBTimesAAndMayAlias) {
    Matrix a = identity(), b = identity();
    matrix_translate(a, 1, 0, 0);
    matrix_rotate_z(b, kHalfPi);
    Matrix out;
    matrix_multiply(a, b, out);  // b x a: rotate, then translate
    // Traced: (1, 0, 0) turns to (0, 1, 0), then shifts by 1 in x to (1, 1, 0), which fixes the
    // order of the product.
    expect_near(apply(out, 1, 0, 0), {1, 1, 0});
    // With the output the same object as the first input, the result must still match out element
    // for element.
    matrix_multiply(a, b, a);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], out[i]);
}

TEST(Matrix, InvertUndoesTranslationAndRotation) {
    Matrix m = identity();
    matrix_translate(m, 0, 0, -110);
    Matrix inv;
    invert_matrix(m, inv);
    // The inverse of a shift of −110 in z is a shift of +110, held in element 14.
    EXPECT_EQ(inv, (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 110, 1}));

    // The builders keep acting on m in place, so it now combines a shift, two turns and another
    // shift; the round trip must return the point within 1e-4.
    matrix_rotate_x(m, 0.7f);
    matrix_rotate_y(m, -2.1f);
    matrix_translate(m, 3, -4, 5);
    invert_matrix(m, inv);
    auto p = apply(m, 1.5f, -2.5f, 4.0f);
    auto back = apply(inv, p[0], p[1], p[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], (std::array{1.5f, -2.5f, 4.0f})[i], 1e-4f);
}

TEST(Matrix, ScaleWMultipliesRowThree) {
    Matrix m = identity();
    matrix_translate(m, 0, 0, 170);
    matrix_scale_w(m, 0.4f);
    // All of row 3 is scaled: 170 × 0.4 = 68, w goes from 1 to 0.4, and the zero x and y stay
    // zero.
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[13], 0.0f);
    EXPECT_FLOAT_EQ(m[14], 68.0f);
    EXPECT_FLOAT_EQ(m[15], 0.4f);
}

TEST(MatrixDeathTest, SingularMatrixEndsTheProcess) {
    Matrix zero_block = identity();
    zero_block[0] = zero_block[5] = zero_block[10] = 0;
    Matrix nan_block = identity();
    nan_block[0] = std::numeric_limits<float>::quiet_NaN();
    for (const Matrix& m : {zero_block, nan_block}) {
        // The comma operator makes dup2 run in the child before invert_matrix, so its message is
        // already redirected when it is written.
        Matrix out;
        // Standard output goes to stderr so that the death test can match it.
        EXPECT_EXIT((dup2(2, 1), invert_matrix(m, out)), ::testing::ExitedWithCode(1),
                    "^invert_matrix: det = 0 !\n$");
    }
}

// Each moved point must keep its signed distance from the original plane; the three points lie
// above and below z = 5.
TEST(Matrix, TransformPlaneMovesPlaneWithTheSpace) {
    // The plane z >= 5 moved by a quarter turn about x and a shift of 2 in y.
    Matrix m = identity();
    matrix_rotate_x(m, kHalfPi);
    matrix_translate(m, 0, 2, 0);
    Plane moved;
    transform_plane({0, 0, 1, -5}, moved, m);
    for (auto [x, y, z] : {std::array{0.f, 0.f, 6.f}, {3.f, 1.f, 4.f}, {-1.f, 9.f, 5.5f}}) {
        auto p = apply(m, x, y, z);
        EXPECT_NEAR(plane_distance(moved, p[0], p[1], p[2]), plane_distance({0, 0, 1, -5}, x, y, z),
                    1e-5f);
    }
}

// record_count follows the vector's size; face_count defaults to 0.
Object object_with(std::vector<VertexRecord> records, int32_t faces = 0) {
    Object o;
    o.records = std::move(records);
    o.record_count = int32_t(o.records.size());
    o.face_count = faces;
    matrix_identity(o.matrix);
    return o;
}

TEST(Transform, ViewPositionOfTheWildPlacement) {
    // Camera at z = -110; object at z = 170 with row 3 scaled by 0.4.
    Matrix camera = identity();
    matrix_translate(camera, 0, 0, -110);
    Object o = object_with({VertexRecord{}});
    matrix_translate(o.matrix, 0, 0, 170);
    matrix_scale_w(o.matrix, 0.4f);
    transform_object(o, camera);
    // 112 = 0.4 × (170 + 110): the scaled z of 68 plus 0.4 times the camera's 110.
    EXPECT_FLOAT_EQ(o.records[0].view_z, 112.0f);
}

TEST(Transform, PointsMoveDirectionsTurnClippedRecordsStay) {
    VertexRecord point{.x = 10, .y = 5, .z = 0};
    VertexRecord stale{.x = 1, .y = 1, .z = 1, .view_x = -7, .view_y = -8, .view_z = -9};
    stale.clipped = 1;
    VertexRecord direction{.x = 1, .y = 0, .z = 0};
    direction.kind = kRecordDirection;
    Object o = object_with({point, stale, direction});
    matrix_rotate_z(o.matrix, kHalfPi);
    matrix_translate(o.matrix, 0, 0, 100);
    transform_object(o, identity());
    // The point (10, 5, 0) turns to (−5, 10, 0), then moves to z = 100.
    EXPECT_NEAR(o.records[0].view_x, -5, 1e-5f);
    EXPECT_NEAR(o.records[0].view_y, 10, 1e-5f);
    EXPECT_NEAR(o.records[0].view_z, 100, 1e-5f);
    // The record marked clipped keeps the view values it held before.
    EXPECT_EQ(o.records[1].view_x, -7);
    EXPECT_EQ(o.records[1].view_y, -8);
    EXPECT_EQ(o.records[1].view_z, -9);
    // The direction (1, 0, 0) turns to (0, 1, 0) but takes no translation.
    EXPECT_NEAR(o.records[2].view_x, 0, 1e-6f);
    EXPECT_NEAR(o.records[2].view_y, 1, 1e-6f);
    EXPECT_NEAR(o.records[2].view_z, 0, 1e-6f);
}

TEST(Project, TruncatesTowardZeroAndMarksUnplaceablePoints) {
    // The cases fit x = 320 + 256·x/z and y = 240 − 256·y/z, cut toward zero: (10, 5) at depth 100
    // gives 345.6 and 227.2; depth 1/128 puts x at 33,088, past 32,767; −100 at 0.78125 gives
    // −32,448, and at 0.75 about −33,813, past −32,768.
    struct Case {
        float x, y, z;
        int32_t sx, sy;
    } cases[] = {
        {10, 5, 100, 345, 227},     // 345.6, 227.2
        {-320.5f, 0, 256, 0, 240},  // x -0.5 truncates to 0, not -1
        {-321.5f, 241.5f, 256, -1, -1},
        {0, 0, 0, kNoScreen, kNoScreen},     // depth 0: not a number
        {1, -1, 0, kNoScreen, kNoScreen},    // depth 0: infinite
        {1, 0, 0.0078125f, kNoScreen, 240},  // 33,088: beyond the 16.16 range
        {-100, 0, 0.78125f, -32448, 240},    // just inside it
        {-100, 0, 0.75f, kNoScreen, 240},
    };
    for (const Case& c : cases) {
        Object o = object_with({VertexRecord{.view_x = c.x, .view_y = c.y, .view_z = c.z}});
        project_object(o);
        EXPECT_EQ(o.records[0].screen_x, c.sx) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(o.records[0].screen_y, c.sy) << c.x << "," << c.y << "," << c.z;
    }
}

}  // namespace
}  // namespace quild
