#include "show/output_mapping.h"

#include <cmath>
#include <string>

#include "output/outputs_file.h"

namespace quild {

using output::OutputSpec;
using output::Point;
using output::Warp;

std::array<Point, 4> output_corners(const OutputSpec& spec, int32_t width, int32_t height) {
    return spec.warp == Warp::Fit ? output::fitted_corners(spec.region, width, height)
                                  : spec.corners;
}

Point output_point(const OutputSpec& spec, int32_t index, int32_t width, int32_t height) {
    if (spec.warp == Warp::Mesh) return spec.mesh[size_t(index)];
    return output_corners(spec, width, height)[size_t(index)];
}

int32_t nearest_point(const OutputSpec& spec, int32_t width, int32_t height, double x, double y,
                      double reach) {
    int32_t best = -1;
    double best_distance = reach;
    for (int32_t i = 0; i < output::point_count(spec); ++i) {
        const Point p = output_point(spec, i, width, height);
        const double distance = std::hypot(p.x - x, p.y - y);
        if (distance <= best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

bool move_point(OutputSpec& spec, int32_t index, Point to, int32_t width, int32_t height) {
    if (index < 0 || index >= output::point_count(spec)) return false;
    // In place, and back when the move is refused: a drag moves a point
    // every frame, and copying the mesh would allocate each time.
    const Warp was = spec.warp;
    const std::array<Point, 4> corners = spec.corners;
    if (spec.warp == Warp::Fit) {
        spec.warp = Warp::Corners;
        spec.corners = output::fitted_corners(spec.region, width, height);
    }
    Point& point = spec.warp == Warp::Mesh ? spec.mesh[size_t(index)] : spec.corners[size_t(index)];
    const Point before = point;
    point = to;
    std::string reason;
    if (output::points_usable(spec, reason)) return true;
    point = before;
    spec.warp = was;
    spec.corners = corners;
    return false;
}

}  // namespace quild
