/*
 * Name lookup, point counts and corner quads for an output spec, with each quad listed clockwise
 * from the top left.
 */
#include "output/output_spec.h"

#include <algorithm>

namespace quild::output {

int32_t find_output(const OutputsFile& file, const std::string& name) {
    for (size_t i = 0; i < file.outputs.size(); ++i)
        if (file.outputs[i].name == name) return int32_t(i);
    return -1;
}

int32_t point_count(const OutputSpec& outspec) {
    return outspec.warp == Warp::Mesh ? outspec.mesh_columns * outspec.mesh_rows : 4;
}

std::array<Point, 4> identity_corners(int32_t width, int32_t height) {
    const double w = width, h = height;
    return {Point{0, 0}, Point{w, 0}, Point{w, h}, Point{0, h}};
}

std::array<Point, 4> fitted_corners(const Region& region, int32_t width, int32_t height) {
    // The smaller ratio keeps the region's shape: a 320 x 240 region on 1920 x 1080 scales by 4.5
    // to 1440 x 1080, placed at x 240, y 0.
    const double scale = std::min(double(width) / region.width, double(height) / region.height);
    const double w = region.width * scale, h = region.height * scale;
    const double x = (width - w) / 2, y = (height - h) / 2;
    return {Point{x, y}, Point{x + w, y}, Point{x + w, y + h}, Point{x, y + h}};
}

}  // namespace quild::output
