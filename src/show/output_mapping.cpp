/*
 * Finds and moves an output's points for mapping mode. A mesh output's points are its mesh. Other
 * outputs have four corners, which a Fit output computes from its region and the picture size each
 * time. nearest_point scans every point with output_point. move_point turns a Fit output into
 * Corners with those fitted corners, moves the point, and keeps the move only if
 * output::points_usable accepts the whole output.
 */
#include "show/output_mapping.h"

#include <cmath>
#include <string>

#include "output/outputs_file.h"

namespace quild {

using output::OutputSpec;
using output::Point;
using output::Warp;

std::array<Point, 4> output_corners(const OutputSpec& outspec, int32_t width, int32_t height) {
    // A Fit output's corners are recomputed from the region on each call, so they follow the
    // picture size.
    return outspec.warp == Warp::Fit ? output::fitted_corners(outspec.region, width, height)
                                     : outspec.corners;
}

Point output_point(const OutputSpec& outspec, int32_t index, int32_t width, int32_t height) {
    if (outspec.warp == Warp::Mesh) return outspec.mesh[size_t(index)];
    return output_corners(outspec, width, height)[size_t(index)];
}

int32_t nearest_point(const OutputSpec& outspec, int32_t width, int32_t height, double x, double y,
                      double reach) {
    int32_t best = -1;
    // Starting from `reach` makes a point exactly at reach count. Because of <=, a tie goes to the
    // later index.
    double best_distance = reach;
    for (int32_t i = 0; i < output::point_count(outspec); ++i) {
        const Point p = output_point(outspec, i, width, height);
        const double distance = std::hypot(p.x - x, p.y - y);
        if (distance <= best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

bool move_point(OutputSpec& outspec, int32_t index, Point to, int32_t width, int32_t height) {
    if (index < 0 || index >= output::point_count(outspec)) return false;
    // In place, and back when the move is refused: a drag moves a point
    // every frame, and copying the mesh would allocate each time.
    const Warp was = outspec.warp;
    // Saved so that a refused move can restore the corners too, for a Fit output whose corners
    // were just filled in.
    const std::array<Point, 4> corners = outspec.corners;
    if (outspec.warp == Warp::Fit) {
        outspec.warp = Warp::Corners;
        outspec.corners = output::fitted_corners(outspec.region, width, height);
    }
    Point& point =
        outspec.warp == Warp::Mesh ? outspec.mesh[size_t(index)] : outspec.corners[size_t(index)];
    const Point before = point;
    point = to;
    std::string reason;
    // The whole output is judged, not just the moved point. On refusal the point, the warp and the
    // corners all go back, so a Fit output stays Fit.
    if (output::points_usable(outspec, reason)) return true;
    point = before;
    outspec.warp = was;
    outspec.corners = corners;
    return false;
}

}  // namespace quild
