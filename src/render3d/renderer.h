// The back half of the 3D renderer: view-volume culling, far-to-near face
// order, and a flat triangle fill built on a 16.16 fixed-point edge tracer.
//
// There is no depth buffer and no clipping of faces against the screen other
// than per-row clamping: faces are drawn in order of their farthest corner
// (painter's algorithm) and each drawn pixel is an opaque overwrite.
//
// Faces that the projection could not place on the 16.16 grid (a corner at
// depth 0, or a screen coordinate beyond +-32,767, see project_object) are
// left out of the draw list like culled faces, so they never reach the face
// callback or the tracer. fill_triangle also refuses such corners itself.
//
// Per frame nothing is allocated: the draw list lives in the object (sized at
// load) and the span tables live in the Renderer.
#pragma once

#include <array>
#include <cstdint>

#include "core/frame.h"
#include "render3d/matrix.h"
#include "render3d/mesh.h"

namespace quild {

inline constexpr int32_t kSpanLeftUnset = 77777;
inline constexpr int32_t kSpanRightUnset = -77777;

// One entry per screen row: the leftmost and rightmost x an edge recorded.
struct SpanTables {
    std::array<int32_t, kFrameHeight> left;
    std::array<int32_t, kFrameHeight> right;
};

struct Renderer;
using FaceCallback = void (*)(Renderer& renderer, const Face& face);

struct Renderer {
    int32_t near_distance = 500;
    int32_t far_distance = 2000;
    std::array<Plane, 6> volume{};  // object-space planes of the latest cull
    FaceCallback callback = nullptr;
    uint32_t* target = nullptr;  // 640 x 480 frame the fill writes into
    SpanTables spans;
};

void set_near_plane(Renderer& renderer, int32_t distance);
void set_far_plane(Renderer& renderer, int32_t distance);
void set_face_callback(Renderer& renderer, FaceCallback callback);

// Builds the view volume in object space and marks clipped file vertices and
// visible faces. Runs before transform_object, which skips clipped records.
void cull_object(Renderer& renderer, Object& object, const Matrix& camera);

// Sorts the visible, projectable faces far to near by their largest view depth
// and calls the face callback once for each.
void draw_object(Renderer& renderer, Object& object);

// Widens the span tables by the pixels of the edge A -> B (rows outside the
// frame are skipped). Coordinates must lie within +-kScreenLimit.
void trace_edge(int32_t xa, int32_t ya, int32_t xb, int32_t yb, SpanTables& spans);

// Fills the triangle between the corners' screen positions with the pixel
// c0 << 16 | c1 << 8 | c2 in renderer.target.
void fill_triangle(Renderer& renderer, const Face& face, uint8_t c0, uint8_t c1, uint8_t c2);

}  // namespace quild
