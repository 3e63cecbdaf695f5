/*
 * Tests for the software rasteriser and the object pipeline around it. traced() turns the per-row
 * span tables from trace_edge into a map. Canvas is a frame-sized pixel vector the renderer draws
 * into, and Triangle supplies screen-space corners for fill_triangle. scene() builds whole objects
 * and render() pushes them through culling, transform, projection and drawing, in that order.
 * record_and_fill logs each face in the global drawn list. The cases assume a frame 640 pixels
 * wide and 480 rows tall.
 */
#include "render3d/renderer.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace quild {
namespace {

using Rows = std::map<int, std::pair<int, int>>;  // row -> (left, right)

// Traces one edge into fresh span tables and keeps only the touched rows, meaning those whose left
// entry moved off kSpanLeftUnset. Only rows 0 to kFrameHeight - 1 are scanned, so the edge from y
// -2 to 1 yields just rows 0 and 1.
Rows traced(int xa, int ya, int xb, int yb) {
    SpanTables spans;
    spans.left.fill(kSpanLeftUnset);
    spans.right.fill(kSpanRightUnset);
    trace_edge(xa, ya, xb, yb, spans);
    Rows rows;
    for (int y = 0; y < kFrameHeight; ++y) {
        if (spans.left[y] != kSpanLeftUnset) rows[y] = {spans.left[y], spans.right[y]};
    }
    return rows;
}

// Direction does not matter: the first two cases are one edge traced both ways. A point gives one
// pixel and a steep edge gives one x per row. x is kept even off screen (-3, ±32767), while rows
// are cut to the frame.
TEST(TraceEdge, RecordsEveryPixelOfTheEdgeOnScreenRows) {
    struct Case {
        int xa, ya, xb, yb;
        Rows rows;
    } cases[] = {
        {0, 0, 4, 1, {{0, {0, 1}}, {1, {2, 4}}}},
        {4, 1, 0, 0, {{0, {0, 1}}, {1, {2, 4}}}},
        {5, 5, 5, 5, {{5, {5, 5}}}},
        {0, 0, 1, 3, {{0, {0, 0}}, {1, {0, 0}}, {2, {1, 1}}, {3, {1, 1}}}},
        {7, -2, 7, 1, {{0, {7, 7}}, {1, {7, 7}}}},
        {-3, 478, -3, 482, {{478, {-3, -3}}, {479, {-3, -3}}}},
        {-32767, 10, 32767, 10, {{10, {-32767, 32767}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(traced(c.xa, c.ya, c.xb, c.yb), c.rows)
            << c.xa << "," << c.ya << " -> " << c.xb << "," << c.yb;
    }
}

struct Canvas {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kFramePixels, 0xDEAD);
    Renderer renderer;
    Canvas() { renderer.target = pixels.data(); }
    uint32_t at(int x, int y) const { return pixels[std::size_t(y) * kFrameWidth + x]; }
    std::size_t count(uint32_t value) const {
        return std::size_t(std::count(pixels.begin(), pixels.end(), value));
    }
};

// The face points at this object's own corners, and a copy would still point at the source's. The
// case arrays below initialise their members straight from the constructor call.
struct Triangle {
    std::array<VertexRecord, 3> corners;
    Face face;
    Triangle(int x0, int y0, int x1, int y1, int x2, int y2) {
        corners[0].screen_x = x0, corners[0].screen_y = y0;
        corners[1].screen_x = x1, corners[1].screen_y = y1;
        corners[2].screen_x = x2, corners[2].screen_y = y2;
        face.corner0 = &corners[0];
        face.corner1 = &corners[1];
        face.corner2 = &corners[2];
    }
};

// A triangle with all three corners at (3, 4) fills exactly that pixel. The colour arguments pack
// as 0x112233, with the first one in bits 16 to 23.
TEST(FillTriangle, SinglePixelAndColourByteOrder) {
    Canvas canvas;
    Triangle t(3, 4, 3, 4, 3, 4);
    fill_triangle(canvas.renderer, t.face, 0x11, 0x22, 0x33);
    EXPECT_EQ(canvas.at(3, 4), 0x112233u);
    EXPECT_EQ(canvas.count(0x112233u), 1u);
}

// Colour (0, 0, 9) packs to 9, so count(9) is the number of pixels filled. A corner at kNoScreen
// makes fill_triangle refuse the whole face.
TEST(FillTriangle, ClampsRowsAndColumnsToTheFrame) {
    struct Case {
        Triangle t;
        std::size_t pixels;
    } cases[] = {
        {Triangle(10, -5, 50, -1, 30, -20), 0},                  // wholly above row 0
        {Triangle(10, 480, 50, 500, 30, 490), 0},                // wholly below row 479
        {Triangle(-900, 10, 900, 10, 0, 10), 640},               // one row past both sides
        {Triangle(-32767, -32767, 32767, -32767, 0, 32767), 0},  // huge, but traceable
        {Triangle(kNoScreen, 10, 20, 10, 20, 20), 0},            // not placeable: refused
    };
    cases[3].pixels = kFramePixels;  // covers the whole frame
    for (Case& c : cases) {
        Canvas canvas;
        fill_triangle(canvas.renderer, c.t.face, 0, 0, 9);
        EXPECT_EQ(canvas.count(9), c.pixels);
    }
    // The clamped span must still reach both end columns.
    Canvas canvas;
    Triangle wide(-900, 10, 900, 10, 0, 10);
    fill_triangle(canvas.renderer, wide.face, 0, 0, 9);
    EXPECT_EQ(canvas.at(0, 10), 9u);
    EXPECT_EQ(canvas.at(639, 10), 9u);
}

std::vector<const Face*> drawn;

// Logs the face, then paints it in a grey whose three channels are the low byte of corner0's id.
// Ids start at 1, so face 0 of a scene paints 0x010101.
void record_and_fill(Renderer& r, const Face& face) {
    drawn.push_back(&face);
    const uint8_t c = uint8_t(face.corner0->id);
    fill_triangle(r, face, c, c, c);
}

Matrix identity() {
    Matrix m;
    matrix_identity(m);
    return m;
}

// An object whose records are the given view-space points; faces index them.
Object scene(std::vector<std::array<float, 3>> points, std::vector<std::array<int, 3>> faces) {
    Object o;
    matrix_identity(o.matrix);
    o.face_count = int32_t(faces.size());
    // Points come first, then one normal record per face, so face f's normal is at index
    // points.size() + f.
    o.record_count = int32_t(points.size() + faces.size());
    // Sized once, before any face takes a pointer into it, so those pointers stay valid.
    o.records.resize(std::size_t(o.record_count));
    for (std::size_t i = 0; i < points.size(); ++i) {
        o.records[i].x = points[i][0];
        o.records[i].y = points[i][1];
        o.records[i].z = points[i][2];
        o.records[i].id = int32_t(i) + 1;
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        Face& face = o.faces.emplace_back();
        face.corner0 = &o.records[std::size_t(faces[f][0])];
        face.corner1 = &o.records[std::size_t(faces[f][1])];
        face.corner2 = &o.records[std::size_t(faces[f][2])];
        face.normal = &o.records[points.size() + f];
    }
    compute_face_normals(o);
    o.draw_list.resize(faces.size());
    return o;
}

// near 0 and far 1000 hold for every object test. cull_object is given the camera matrix itself
// rather than transformed records, and it runs before transform_object.
void render(Canvas& canvas, Object& o, const Matrix& camera = identity()) {
    drawn.clear();
    set_near_plane(canvas.renderer, 0);
    set_far_plane(canvas.renderer, 1000);
    cull_object(canvas.renderer, o, camera);
    transform_object(o, camera);
    project_object(o);
    set_face_callback(canvas.renderer, record_and_fill);
    draw_object(canvas.renderer, o);
}

// Face 1 has corners at depths 80, 60 and 60, and its depth comes out as the deepest, 80. It is
// drawn first, so face 0, at depth 50, paints over it at the centre.
TEST(DrawObject, FarFacesFirstSoNearFacesCoverThem) {
    // Two triangles covering the screen centre; face 1 reaches deeper (z 80).
    Object o = scene(
        {{-20, -20, 50}, {20, -20, 50}, {0, 20, 50}, {-20, 20, 80}, {20, 20, 60}, {0, -20, 60}},
        {{0, 1, 2}, {3, 4, 5}});
    Canvas canvas;
    render(canvas, o);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], &o.faces[1]);
    EXPECT_EQ(drawn[1], &o.faces[0]);
    EXPECT_FLOAT_EQ(o.faces[1].depth, 80.0f);
    EXPECT_EQ(canvas.at(320, 240), 0x010101u);  // the near face, drawn last
}

// All kFramePixels pixels must still hold 0xDEAD.
TEST(DrawObject, NothingDrawnWhenEveryFaceIsDropped) {
    struct Case {
        const char* what;
        std::vector<std::array<float, 3>> points;
    } cases[] = {
        {"behind the viewer", {{-1, -1, -5}, {1, -1, -5}, {0, 1, -5}}},
        {"beyond the far plane", {{-1, -1, 1001}, {1, -1, 1001}, {0, 1, 1001}}},
        {"one corner off to the side", {{-1, -1, 10}, {1, -1, 10}, {500, 0, 10}}},
        // Depth 0 passes the near plane at distance 0, but cannot be projected.
        {"corner at depth 0", {{0, 0, 0}, {1, -1, 10}, {-1, -1, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object o = scene(c.points, {{0, 1, 2}});
        Canvas canvas;
        render(canvas, o);
        EXPECT_TRUE(drawn.empty());
        EXPECT_EQ(canvas.count(0xDEAD), kFramePixels);
    }
}

// At depth 256 the side planes keep x from -319 to 319 and y up to 239. Depth 1000 is kept and
// 1000.5 clipped.
TEST(Cull, VolumeEdgesNearPlaneAndPlacement) {
    struct Case {
        float x, y, z;
        uint8_t clipped;
    } cases[] = {
        {0, 0, 0, 0},                         // depth 0 is inside a near plane at distance 0
        {0, 0, -0.01f, 1}, {319, 0, 256, 0},  // the side planes stand just inside the screen edges
        {320, 0, 256, 1},                     // projects exactly onto the right edge
        {-319, 0, 256, 0}, {-320, 0, 256, 1}, {0, 239, 256, 0},   {0, 240, 256, 1},
        {0, -240, 256, 1}, {0, 0, 1000, 0},   {0, 0, 1000.5f, 1},
    };
    for (const Case& c : cases) {
        Object o = scene({{c.x, c.y, c.z}}, {});
        Renderer r;
        set_near_plane(r, 0);
        set_far_plane(r, 1000);
        cull_object(r, o, identity());
        EXPECT_EQ(o.records[0].clipped, c.clipped) << c.x << "," << c.y << "," << c.z;
    }
}

TEST(Cull, AffineInverseDisagreesWithTransformWhenM33IsNotOne) {
    // The wild placement: the transform puts the origin at depth 112, while the
    // culling planes, built from the affine inverse, see it at depth 178.
    Matrix camera = identity();
    matrix_translate(camera, 0, 0, -110);
    // The two far planes bracket the 178 that culling sees: the point is clipped at 177 and kept
    // at 179, although its transformed depth of 112 passes both.
    for (auto [far, clipped] : {std::pair{177, 1}, {179, 0}}) {
        Object o = scene({{0, 0, 0}}, {});
        matrix_translate(o.matrix, 0, 0, 170);
        matrix_scale_w(o.matrix, 0.4f);
        Renderer r;
        set_near_plane(r, 0);
        set_far_plane(r, far);
        cull_object(r, o, camera);
        EXPECT_EQ(o.records[0].clipped, clipped) << far;
        transform_object(o, camera);
        if (!clipped) {
            EXPECT_FLOAT_EQ(o.records[0].view_z, 112.0f);
        }
    }
}

}  // namespace
}  // namespace quild
