// Far-to-near ordering of an object's faces.
#include <algorithm>
#include <cmath>

#include "render3d/depth_order.h"
#include "render3d/renderer.h"

namespace quild {
namespace {

bool on_screen_grid(const VertexRecord& r) {
    return r.screen_x != kNoScreen && r.screen_y != kNoScreen;
}

}  // namespace

void draw_object(Renderer& renderer, Object& object) {
    std::size_t count = 0;
    for (Face& face : object.faces) {
        if (!face.visible) continue;
        // Faces the projection could not place never reach the rasteriser.
        if (!on_screen_grid(*face.corner0) || !on_screen_grid(*face.corner1) ||
            !on_screen_grid(*face.corner2))
            continue;
        face.depth = std::max({face.corner0->view_z, face.corner1->view_z, face.corner2->view_z});
        object.draw_list[count++] = &face;
    }
    if (count == 0) return;
    // Farthest first, equal depths in the one order every build gives them.
    order_far_to_near(object.draw_list.data(), count);
    for (std::size_t i = 0; i < count; ++i)
        if (renderer.callback) renderer.callback(renderer, *object.draw_list[i]);
}

}  // namespace quild
