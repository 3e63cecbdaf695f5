// View-volume culling of an object's vertices and faces.
#include <cmath>

#include "render3d/renderer.h"
#include "render3d/trig.h"

namespace quild {
namespace {

enum { kLeft, kRight, kBottom, kTop, kNear, kFar };
// The order planes are tested in; the first failing plane decides.
constexpr int kTestOrder[6] = {kNear, kFar, kLeft, kRight, kBottom, kTop};

// The view volume in view space. The side planes stand 0.001 rad inside the
// screen edges, so a vertex projecting exactly onto an edge is outside.
std::array<Plane, 6> view_volume(int32_t near_distance, int32_t far_distance) {
    const float h = trig_atan2(float(kFrameWidth / 2), kProjectionScale) - 0.001f;
    const float v = trig_atan2(float(kFrameHeight / 2), kProjectionScale) - 0.001f;
    const float ch = trig_cos(h), sh = trig_sin(h), cv = trig_cos(v), sv = trig_sin(v);
    std::array<Plane, 6> planes;
    planes[kLeft] = {ch, 0, sh, 0};
    planes[kRight] = {-ch, 0, sh, 0};
    planes[kBottom] = {0, cv, sv, 0};
    planes[kTop] = {0, -cv, sv, 0};
    planes[kNear] = {0, 0, 1, -float(near_distance)};
    planes[kFar] = {0, 0, -1, float(far_distance)};
    return planes;
}

}  // namespace

void set_near_plane(Renderer& renderer, int32_t distance) {
    renderer.near_distance = distance;
}
void set_far_plane(Renderer& renderer, int32_t distance) {
    renderer.far_distance = distance;
}
void set_face_callback(Renderer& renderer, FaceCallback callback) {
    renderer.callback = callback;
}

void cull_object(Renderer& renderer, Object& object, const Matrix& camera) {
    // View space to object space: camera x affine inverse of the object matrix.
    // The inverse ignores the object's fourth column, so when its m33 is not 1
    // this places the object differently from transform_object (which uses the
    // full product); the renderer keeps that difference as it is.
    Matrix object_inverse, to_object;
    invert_matrix(object.matrix, object_inverse);
    matrix_multiply(object_inverse, camera, to_object);
    const std::array<Plane, 6> view = view_volume(renderer.near_distance, renderer.far_distance);
    for (int p = 0; p < 6; ++p) transform_plane(view[p], renderer.volume[p], to_object);

    const int32_t vertices = vertex_count(object);
    for (int32_t i = 0; i < vertices; ++i) {
        VertexRecord& r = object.records[std::size_t(i)];
        r.clipped = 0;
        for (int p : kTestOrder) {
            if (plane_distance(renderer.volume[p], r.x, r.y, r.z) < 0.0f) {
                r.clipped = 1;
                break;
            }
        }
    }
    for (Face& face : object.faces)
        face.visible = !(face.corner0->clipped || face.corner1->clipped || face.corner2->clipped);
}

}  // namespace quild
