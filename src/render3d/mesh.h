// The in-memory scene of the 3D renderer and the mesh file loader.
//
// A mesh file is a little-endian object count followed by the objects back to
// back. Each object is a vertex count nv and a face count nf (signed 32-bit),
// nv vertex entries of five floats (x, z, y, u, v: the file stores depth second
// and height third) and nf face entries of four unsigned 16-bit values (three
// object-local corner indices and one ignored value).
//
// The loader accepts exactly that layout and rejects, before allocating
// anything for it, negative counts, counts whose entries cannot fit in the
// member, more than 65,536 objects, 65,536 vertices or 1,048,576 faces in an
// object, corner indices at or above nv, and members that end early. Bytes
// after the last object are ignored. A rejected mesh is left empty and the
// load is marked failed with a message naming the member and the fault.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/load_status.h"
#include "resources/pack.h"

namespace quild {

// 4 x 4 single-precision matrix, row-major: element (r, c) is entry 4r + c.
using Matrix = std::array<float, 16>;

inline constexpr uint8_t kRecordPoint = 0;
inline constexpr uint8_t kRecordDirection = 1;

// One vertex of an object, or the unit normal of one of its faces. A drawing
// effect's snapshot stores records as bytes, so the fields leave no padding
// between them (the spare byte fills the last word).
struct VertexRecord {
    float x = 0, y = 0, z = 0;                 // object space
    float view_x = 0, view_y = 0, view_z = 0;  // view space, written by the transform
    int32_t screen_x = 0, screen_y = 0;        // pixel position, written by the projection
    float u = 0, v = 0;                        // texture coordinates (absolute values)
    int32_t id = 0;  // colour identifier set by the drawing effect; 0 when unset
    uint8_t kind = kRecordPoint;
    uint8_t clipped = 0;  // 1 = outside the view volume
    uint8_t mark = 0;     // 255 for every file vertex
    uint8_t spare = 0;
};
static_assert(sizeof(VertexRecord) == 11 * 4 + 4, "no padding in a vertex record");

struct Face {
    VertexRecord* corner0 = nullptr;
    VertexRecord* corner1 = nullptr;
    VertexRecord* corner2 = nullptr;
    VertexRecord* normal = nullptr;
    float depth = 0;      // sort key of the current frame
    uint8_t visible = 0;  // 1 = all corners inside the view volume
};

// An object owns its records and faces; faces point into `records`, so an
// object can be moved but not copied.
struct Object {
    Matrix matrix{};
    int32_t record_count = 0;  // file vertices, then one normal record per face
    int32_t face_count = 0;
    std::vector<VertexRecord> records;
    std::vector<Face> faces;
    std::vector<Face*> draw_list;  // one slot per face, reused every frame

    Object() = default;
    Object(Object&&) = default;
    Object& operator=(Object&&) = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
};

struct Mesh {
    int32_t object_count = 0;
    std::vector<Object> objects;
};

// Number of file vertices of an object (the records before the normals).
inline int32_t vertex_count(const Object& object) {
    return object.record_count - object.face_count;
}

// Reads a mesh from an open member (its bytes from the current position, at
// most member.remaining of them). `name` labels failure messages. On failure the
// mesh is empty and `status` is marked failed. Does not close the member.
bool read_mesh(MemberFile& member, std::string_view name, LoadStatus& status, Mesh& mesh);

// Opens the pack member `name`, reads the mesh from it and closes it.
void load_mesh(const Pack& pack, LoadStatus& status, std::string_view name, Mesh& mesh);

// Fills the normal record of every face with the unit cross product of its
// edges corner1 - corner0 and corner2 - corner0.
void compute_face_normals(Object& object);

}  // namespace quild
