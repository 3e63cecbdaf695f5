// The wild effect's mesh: one object, a faceted crystal ball of 320 faces.
//
// File layout (little-endian): object count, then per object the vertex count,
// the face count, 20-byte vertices (x, depth z, height y, u, v as floats) and
// 8-byte faces (three 16-bit vertex indices and a reserved 16-bit zero).
#pragma once

#include <cstdint>
#include <vector>

namespace showkit {

// Largest distance of a vertex from the object's origin. With the object at
// view depth 112 and a projection scale of 256, a radius of 70 fills about
// two thirds of the screen's height and keeps every vertex inside the view
// volume however the object turns.
inline constexpr float kMeshRadius = 70.0f;

std::vector<uint8_t> make_mesh();

}  // namespace showkit
