// Mesh file loader and face normals.
#include "render3d/mesh.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

namespace quild {
namespace {

// Five 4-byte floats per vertex entry, four 16-bit values per face entry, two 32-bit counts per
// object header.
constexpr int64_t kVertexEntryBytes = 20;
constexpr int64_t kFaceEntryBytes = 8;
constexpr int64_t kObjectHeaderBytes = 8;

// Largest counts a mesh may declare. Faces index vertices with 16 bits, so a
// vertex past 65,536 could never be drawn; the face and object limits are far
// above any scene and keep a hostile header from claiming the whole member.
constexpr int32_t kMaxVertices = 65536;
constexpr int32_t kMaxFaces = 1 << 20;
constexpr int32_t kMaxObjects = 65536;

// Assembles bytes least significant first, so the result does not depend on the host's byte order.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
float le_float(const uint8_t* p) {
    return std::bit_cast<float>(le32(p));
}

bool read_i32(MemberFile& member, int32_t& out) {
    uint8_t bytes[4];
    if (!member_read(member, bytes, 4)) return false;
    // Bit patterns at or above 2^31 become negative counts, which read_mesh rejects.
    out = int32_t(le32(bytes));
    return true;
}

bool fail(LoadStatus& status, Mesh& mesh, std::string_view name, const std::string& why) {
    // Clearing the whole mesh drops objects read before the fault, so a rejected mesh is always
    // empty; returning false lets callers return fail(...) directly.
    mesh = Mesh{};
    set_load_failed(status, std::string(name) + ": " + why);
    return false;
}

Matrix identity() {
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// Reads one object whose counts have been checked against the bytes left.
// Returns an empty string on success, else the reason for rejecting it.
std::string read_object(MemberFile& member, int32_t nv, int32_t nf, Object& object) {
    // Both blocks are read whole before any index is checked or any record allocated, so an early
    // end is reported before the object is touched.
    std::vector<uint8_t> vertex_bytes(std::size_t(nv) * kVertexEntryBytes);
    std::vector<uint8_t> face_bytes(std::size_t(nf) * kFaceEntryBytes);
    if (!member_read(member, vertex_bytes.data(), vertex_bytes.size()) ||
        !member_read(member, face_bytes.data(), face_bytes.size()))
        return "file ends inside the vertex or face entries";
    for (int32_t f = 0; f < nf; ++f) {
        for (int c = 0; c < 3; ++c) {
            uint16_t index = le16(&face_bytes[std::size_t(f) * kFaceEntryBytes + 2 * c]);
            // index is promoted to int for the comparison; with nv = 0 every face index is
            // rejected.
            if (index >= nv)
                return "face " + std::to_string(f) + " uses vertex " + std::to_string(index) +
                       " of " + std::to_string(nv);
        }
    }

    object.matrix = identity();
    object.record_count = nv;
    object.face_count = nf;
    // Records hold nv file vertices then one normal per face; sized once here and never resized,
    // so the face pointers taken below stay valid.
    object.records.assign(std::size_t(nv) + std::size_t(nf), VertexRecord{});
    object.faces.assign(std::size_t(nf), Face{});
    object.draw_list.assign(std::size_t(nf), nullptr);

    for (int32_t i = 0; i < nv; ++i) {
        const uint8_t* e = &vertex_bytes[std::size_t(i) * kVertexEntryBytes];
        VertexRecord& r = object.records[std::size_t(i)];
        r.x = le_float(e);
        // The file stores depth second and height third, so the second float goes to z and the
        // third to y.
        r.z = le_float(e + 4);
        r.y = le_float(e + 8);
        r.u = std::fabs(le_float(e + 12));
        r.v = std::fabs(le_float(e + 16));
        r.mark = 255;
        r.kind = kRecordPoint;
    }
    for (int32_t f = 0; f < nf; ++f) {
        const uint8_t* e = &face_bytes[std::size_t(f) * kFaceEntryBytes];
        Face& face = object.faces[std::size_t(f)];
        face.corner0 = &object.records[le16(e)];
        face.corner1 = &object.records[le16(e + 2)];
        face.corner2 = &object.records[le16(e + 4)];
        // record_count starts at nv and grows by one per face, so face f's normal is record nv + f
        // and the count ends at nv + nf.
        face.normal = &object.records[std::size_t(object.record_count)];
        object.record_count += 1;
    }
    // Runs after every corner pointer is set, since it reads positions through them.
    compute_face_normals(object);
    return {};
}

}  // namespace

bool read_mesh(MemberFile& member, std::string_view name, LoadStatus& status, Mesh& mesh) {
    mesh = Mesh{};
    int32_t count = 0;
    if (!read_i32(member, count))
        return fail(status, mesh, name, "file ends before the object count");
    // Every object needs at least its 8-byte header, which bounds the count by
    // the member's size before the object array is allocated.
    if (count < 0 || count > kMaxObjects ||
        int64_t(count) * kObjectHeaderBytes > int64_t(member.remaining))
        return fail(status, mesh, name,
                    "object count " + std::to_string(count) + " does not fit the member");
    // An 8-byte minimum per object means, for example, that a count of 1,000 needs 8,000 bytes
    // left before this resize allocates.
    mesh.objects.resize(std::size_t(count));

    for (int32_t i = 0; i < count; ++i) {
        std::string where = "object " + std::to_string(i) + ": ";
        int32_t nv = 0, nf = 0;
        if (!read_i32(member, nv) || !read_i32(member, nf))
            return fail(status, mesh, name, where + "file ends inside the object header");
        // 64-bit arithmetic keeps nv x 20 from overflowing: 2^31 - 1 vertices need about 4.3e10
        // bytes, which still compares correctly. A negative count can make need negative, so the
        // message clamps it to 0.
        int64_t need = int64_t(nv) * kVertexEntryBytes + int64_t(nf) * kFaceEntryBytes;
        if (nv < 0 || nf < 0 || need > int64_t(member.remaining))
            return fail(status, mesh, name,
                        where + std::to_string(nv) + " vertices and " + std::to_string(nf) +
                            " faces need " + std::to_string(need < 0 ? 0 : need) + " bytes, " +
                            std::to_string(member.remaining) + " left");
        // Checked after the size test, so a count too large for the member gets that message
        // first.
        if (nv > kMaxVertices || nf > kMaxFaces)
            return fail(status, mesh, name,
                        where + std::to_string(nv) + " vertices and " + std::to_string(nf) +
                            " faces are more than a mesh may hold (" +
                            std::to_string(kMaxVertices) + " and " + std::to_string(kMaxFaces) +
                            ")");
        std::string why = read_object(member, nv, nf, mesh.objects[std::size_t(i)]);
        if (!why.empty()) return fail(status, mesh, name, where + why);
    }
    mesh.object_count = count;
    return true;
}

void load_mesh(const Pack& pack, LoadStatus& status, std::string_view name, Mesh& mesh) {
    mesh = Mesh{};
    MemberFile member;
    // When opening fails the mesh stays empty and there is no member to close.
    if (!pack_open_member(pack, name, status, member)) return;
    // The result is not checked: read_mesh has already emptied the mesh and marked status on
    // failure, and the member is closed either way.
    read_mesh(member, pack_lookup_name(name), status, mesh);
    member_close(member);
}

void compute_face_normals(Object& object) {
    for (Face& face : object.faces) {
        const VertexRecord& p0 = *face.corner0;
        const VertexRecord& p1 = *face.corner1;
        const VertexRecord& p2 = *face.corner2;
        float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
        float bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
        // Cross product (p1 - p0) x (p2 - p0): for p0 at the origin, p1 = (1, 0, 0) and p2 = (0,
        // 1, 0) it is (0, 0, 1), already of length 1.
        float nx = ay * bz - az * by;
        float ny = az * bx - ax * bz;
        float nz = ax * by - ay * bx;
        // A degenerate face gives a zero length and a non-finite normal; nothing
        // reads normals for drawing, so it is kept as computed.
        float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        VertexRecord& n = *face.normal;
        n.x = nx / length;
        n.y = ny / length;
        n.z = nz / length;
        // Marked as an unclipped direction, so transform_object turns it without translating it.
        n.kind = kRecordDirection;
        n.clipped = 0;
    }
}

}  // namespace quild
