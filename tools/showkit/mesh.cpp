// An icosahedron subdivided twice and pushed out to a bumpy sphere: every face
// stays a flat facet, with corners wound so that the cross product of
// (P1 - P0) and (P2 - P0) points outwards.
#include "mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "canvas.h"

namespace showkit {
namespace {

using Vec = std::array<float, 3>;  // renderer axes: x right, y up, z depth

// Scales v to unit length by dividing each axis by its Euclidean length.
Vec normalise(Vec v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}

// Writes the float's bit pattern lowest byte first, which gives the file's little-endian layout
// whatever the host's own byte order.
void put_f32(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(bits >> (8 * i)));
}

// Casting to unsigned before shifting keeps the shifts well defined for negative values.
void put_i32(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

}  // namespace

std::vector<uint8_t> make_mesh() {
    // g is the golden ratio. The twelve points (0, ±1, ±g) and their cyclic permutations are the
    // corners of a regular icosahedron, and the twenty triples below are its faces.
    const float g = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<Vec> verts = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0},
                              {0, -1, g}, {0, 1, g}, {0, -1, -g}, {0, 1, -g},
                              {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
    for (Vec& v : verts) v = normalise(v);
    std::vector<std::array<int, 3>> faces = {
        {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    // Each level splits every triangle into four. The faces grow 20 → 80 → 320 and the vertices 12
    // → 42 → 162, so every index fits the 16-bit fields written below.
    for (int level = 0; level < 2; ++level) {
        // The midpoint cache lives for one level only. An edge shared by two faces is keyed by its
        // ordered index pair, so both faces get the same new vertex and the mesh has no cracks.
        std::map<std::pair<int, int>, int> middle;
        auto mid = [&](int a, int b) {
            const auto key = std::minmax(a, b);
            auto it = middle.find(key);
            if (it != middle.end()) return it->second;
            const Vec& p = verts[std::size_t(a)];
            const Vec& q = verts[std::size_t(b)];
            // The new point is built from p and q before push_back, which may reallocate verts and
            // invalidate those references. Normalising the sum puts the midpoint back on the unit
            // sphere.
            verts.push_back(normalise({p[0] + q[0], p[1] + q[1], p[2] + q[2]}));
            const int index = int(verts.size()) - 1;
            middle.emplace(key, index);
            return index;
        };
        std::vector<std::array<int, 3>> finer;
        for (const auto& f : faces) {
            const int ab = mid(f[0], f[1]), bc = mid(f[1], f[2]), ca = mid(f[2], f[0]);
            // The three corner triangles and the middle one each keep their parent's order of
            // corners.
            finer.push_back({f[0], ab, ca});
            finer.push_back({f[1], bc, ab});
            finer.push_back({f[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        faces.swap(finer);
    }
    // bumps: each vertex between 0.8 and 1.0 of the radius
    for (std::size_t i = 0; i < verts.size(); ++i) {
        Vec& v = verts[i];
        // Noise is sampled at the unit-sphere position, so each vertex's radius depends only on
        // its direction. The fixed seed gives the same mesh on every build.
        const float bump = value_noise(v[0] * 3.0f + 5.0f, v[1] * 3.0f + v[2] * 2.0f + 5.0f, 401);
        const float r = kMeshRadius * (0.8f + 0.2f * bump);
        v = {v[0] * r, v[1] * r, v[2] * r};
    }
    // wind every face outwards
    for (auto& f : faces) {
        const Vec& p0 = verts[std::size_t(f[0])];
        const Vec& p1 = verts[std::size_t(f[1])];
        const Vec& p2 = verts[std::size_t(f[2])];
        const Vec a = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const Vec b = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        const Vec n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
        const Vec c = {p0[0] + p1[0] + p2[0], p0[1] + p1[1] + p2[1], p0[2] + p1[2] + p2[2]};
        // For a closed surface around the origin, the centroid c points outwards. If the normal
        // points the other way, swapping two corners reverses the winding, whatever order the
        // hand-written face table used.
        if (n[0] * c[0] + n[1] * c[1] + n[2] * c[2] < 0.0f) std::swap(f[1], f[2]);
    }

    std::vector<uint8_t> out;
    // The object count: this file holds one object.
    put_i32(out, 1);
    put_i32(out, int32_t(verts.size()));
    put_i32(out, int32_t(faces.size()));
    for (const Vec& v : verts) {
        const Vec n = normalise(v);
        put_f32(out, v[0]);                                        // x
        // Depth and height are written in the opposite order to Vec's y and z, following the
        // layout in mesh.h.
        put_f32(out, v[2]);                                        // stored second: depth
        put_f32(out, v[1]);                                        // stored third: height
        // atan2 gives a longitude in -π..π, which maps to u in 0..1. Latitude maps to v so that
        // the top pole (n[1] = 1) gets 0 and the bottom pole gets 1.
        put_f32(out, 0.5f + std::atan2(n[0], n[2]) / 6.2831853f);  // u
        put_f32(out, 0.5f - std::asin(n[1]) / 3.1415927f);         // v
    }
    for (const auto& f : faces) {
        put_u16(out, uint16_t(f[0]));
        put_u16(out, uint16_t(f[1]));
        put_u16(out, uint16_t(f[2]));
        put_u16(out, 0);
    }
    return out;
}

}  // namespace showkit
