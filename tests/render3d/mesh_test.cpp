/*
 * Checks read_mesh on mesh files built in memory: a good file's objects, vertex and normal records
 * and faces; that reading stops at the member's end; and that each malformed file fails with one
 * error that names the member. Files come from mesh_file_bytes or from one_triangle_with, reshaped
 * by cut, filled and second_header_cut. They are read through TempMember, whose trailing 0x7F
 * bytes lie past the member's remaining count.
 */
#include "render3d/mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render3d/mesh_fixture.h"

namespace quild {
namespace {

using testing::ByteWriter;
using testing::FileObject;
using testing::mesh_file_bytes;
using testing::mesh_from_bytes;
using testing::TempMember;

TEST(Mesh, EmptyFileGivesNoObjects) {
    Mesh mesh;
    LoadStatus status;
    // A file holding only a zero object count is a valid empty mesh.
    ASSERT_TRUE(mesh_from_bytes(mesh_file_bytes({}), mesh, status));
    EXPECT_EQ(mesh.object_count, 0);
    EXPECT_TRUE(mesh.objects.empty());
    EXPECT_EQ(status.load_failed, 0);
}

TEST(Mesh, VerticesThenNormalRecordsWithSwappedAxes) {
    FileObject o;
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 3, 2, -0.5f, 0.25f}};
    o.faces = {{0, 1, 2}, {3, 2, 1}};
    Mesh mesh;
    LoadStatus status;
    // The second of two copies is checked, so the reader must step correctly past the first
    // object's vertices and faces.
    ASSERT_TRUE(mesh_from_bytes(mesh_file_bytes({o, o}), mesh, status));
    ASSERT_EQ(mesh.object_count, 2);
    const Object& obj = mesh.objects[1];
    // Six records: the four vertices, then one normal record for each of the two faces.
    EXPECT_EQ(obj.record_count, 6);
    EXPECT_EQ(obj.face_count, 2);
    EXPECT_EQ(vertex_count(obj), 4);
    EXPECT_EQ(obj.matrix, (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    // The file holds (1, 2, 3, -0.5, 0.25): the second value is depth, the third height.
    const VertexRecord& v = obj.records[3];
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 3.0f);
    EXPECT_EQ(v.z, 2.0f);
    // The file's u of −0.5 comes back as 0.5.
    EXPECT_EQ(v.u, 0.5f);
    EXPECT_EQ(v.v, 0.25f);
    EXPECT_EQ(v.kind, kRecordPoint);
    EXPECT_EQ(v.mark, 255);
    EXPECT_EQ(v.id, 0);

    const Face& f = obj.faces[0];
    // Corners point into records by the file's indices; the normals follow the vertices in face
    // order, at records 4 and 5.
    EXPECT_EQ(f.corner0, &obj.records[0]);
    EXPECT_EQ(f.corner1, &obj.records[1]);
    EXPECT_EQ(f.corner2, &obj.records[2]);
    EXPECT_EQ(f.normal, &obj.records[4]);
    EXPECT_EQ(obj.faces[1].normal, &obj.records[5]);
    EXPECT_EQ(obj.faces[1].corner0, &obj.records[3]);

    const VertexRecord& n = obj.records[4];
    EXPECT_EQ(n.kind, kRecordDirection);
    EXPECT_EQ(n.clipped, 0);
    // Face 0's corners (0,0,0), (1,0,0) and (0,1,0) lie in the x–y plane, and its normal comes out
    // as (0, 0, 1).
    EXPECT_FLOAT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, 0.0f);
    EXPECT_FLOAT_EQ(n.z, 1.0f);
    // One draw-list entry per face.
    EXPECT_EQ(obj.draw_list.size(), 2u);
}

TEST(Mesh, ReadsOnlyTheMemberAndIgnoresTrailingBytes) {
    FileObject o;
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    o.faces = {{0, 1, 2}};
    std::vector<uint8_t> bytes = mesh_file_bytes({o});
    // The 0x55 byte sits inside the member after the last object, and 64 more bytes lie beyond the
    // member; neither stops the read.
    bytes.push_back(0x55);  // after the last object
    TempMember temp(bytes, 64);
    Mesh mesh;
    LoadStatus status;
    ASSERT_TRUE(read_mesh(temp.member, "T.3D", status, mesh));
    // Four records: three vertices and one face normal.
    EXPECT_EQ(mesh.objects[0].record_count, 4);
}

// One object with three vertices (the floats 0 to 14) and one face (0, 1, index) whose reserved
// word is 0, under headers that may claim other counts; left unchanged it is 12 + 60 + 8 = 80
// bytes.
std::vector<uint8_t> one_triangle_with(int32_t nv, int32_t nf, uint16_t index) {
    ByteWriter w;
    w.i32(1);
    w.i32(nv);
    w.i32(nf);
    for (int i = 0; i < 3 * 5; ++i) w.f32(float(i));
    w.u16(0);
    w.u16(1);
    w.u16(index);
    w.u16(0);
    return w.bytes;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Claims nv vertices and nf faces and holds every byte of them (zeros).
std::vector<uint8_t> filled(int32_t nv, int32_t nf) {
    std::vector<uint8_t> bytes = one_triangle_with(nv, nf, 0);
    // 12 header bytes, 20 bytes a vertex (five floats) and 8 bytes a face (four u16); bytes past
    // the triangle are zeros.
    bytes.resize(12 + std::size_t(nv) * 20 + std::size_t(nf) * 8);
    return bytes;
}

// Claims two objects but holds one and half a header.
std::vector<uint8_t> second_header_cut(std::vector<uint8_t> bytes) {
    // The object count becomes 2, and a second header gets only its vertex count of 3, so its face
    // count is missing.
    bytes[0] = 2;
    bytes.insert(bytes.end(), {3, 0, 0, 0});
    return bytes;
}

TEST(Mesh, MalformedFilesFailCleanly) {
    const std::vector<uint8_t> good = one_triangle_with(3, 1, 2);
    // Cutting to 4 bytes leaves only the object count, and cutting to 40 ends inside the vertices.
    // 0x7FFFFFFF vertices of 20 bytes, or 0x40000000 faces of 8 bytes (2^33 bytes), claim far more
    // than the member holds. 65537 vertices are more than u16 indices can reach.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::size_t trailing;  // file bytes beyond the member that must not be read
        const char* message;
    } cases[] = {
        {"empty member", {}, 16, "object count"},
        {"count only partly there", {1, 0}, 16, "object count"},
        {"negative object count", {0xFF, 0xFF, 0xFF, 0xFF}, 16, "object count -1"},
        {"object count beyond member", cut(good, 4), 200, "object count 1"},
        {"second header cut", second_header_cut(good), 200,
         "object 1: file ends inside the object header"},
        {"vertices cut", cut(good, 40), 200, "need"},
        {"faces cut", cut(good, good.size() - 1), 200, "need"},
        {"vertex count too large", one_triangle_with(0x7FFFFFFF, 1, 2), 0, "need"},
        {"face count too large", one_triangle_with(3, 0x40000000, 2), 0, "need"},
        {"negative vertex count", one_triangle_with(-3, 1, 2), 0, "-3 vertices"},
        {"index out of range", one_triangle_with(3, 1, 3), 0, "uses vertex 3 of 3"},
        {"index far out of range", one_triangle_with(3, 1, 65535), 0, "uses vertex 65535"},
        {"more vertices than faces can reach", filled(65537, 0), 0,
         "65537 vertices and 0 faces are more than a mesh may hold"},
        {"more faces than a mesh may hold", filled(1, (1 << 20) + 1), 0,
         "1 vertices and 1048577 faces are more than a mesh may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Where trailing is 200, those bytes would be enough to read on, so these cases fail only
        // if the reader stops at the member's remaining count.
        TempMember temp(c.bytes, c.trailing);
        Mesh mesh;
        mesh.object_count = 7;  // overwritten by the failed read
        LoadStatus status;
        EXPECT_FALSE(read_mesh(temp.member, "QUILD\\WILD\\WILD.3D", status, mesh));
        // Exactly one failure is counted, and rfind at 0 checks that the error starts with the
        // member name and ": ".
        EXPECT_EQ(status.load_failed, 1);
        EXPECT_EQ(status.first_error.rfind("QUILD\\WILD\\WILD.3D: ", 0), 0u) << status.first_error;
        EXPECT_NE(status.first_error.find(c.message), std::string::npos) << status.first_error;
        // A failed read leaves the mesh empty, with its object count set back to 0.
        EXPECT_EQ(mesh.object_count, 0);
        EXPECT_TRUE(mesh.objects.empty());
    }
}

}  // namespace
}  // namespace quild
