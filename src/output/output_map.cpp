/*
 * Builds an output's per-pixel lookup map. Each entry packs a fixed-point frame position (u in the
 * low 16 bits, v above it), or holds kOutside. When soft edges or a black lift are set, a 16-bit
 * weight sits beside each entry. build_map resets the whole map, or only a box of it, and then pin
 * or mesh walks the output pixels. Each one that maps into the region gets region coordinates (s,
 * t) in [0, 1), which Sampler::put turns into an entry and a weight. mesh_point_area gives the box
 * that one moved mesh point affects. sampled_pixel reads back which frame pixel an output pixel
 * shows.
 */
#include "output/output_map.h"

#include <algorithm>
#include <cmath>

#include "core/frame.h"
#include "output/blend_ramp.h"
#include "output/homography.h"
#include "output/outputs_file.h"

namespace quild::output {

namespace {

// Nudges past the rounding of a double computation: a point that lies on a
// pixel's edge, or half way between two 1/64 steps, falls the same way
// whichever road (pin or mesh) led to it.
constexpr double kEdge = 1e-9;
constexpr double kHalfStep = 1e-6;
// How far outside [0, 1] a mesh cell's own coordinates may fall through
// rounding and still count as inside (the shared edge of two cells).
constexpr double kCellSlack = 1e-9;

// A soft edge's weights by distance from the region's edge, in steps of
// 1/kRampSteps picture pixel: pow() per pixel would be most of a map's time.
constexpr int32_t kRampSteps = 256;

// Entry i is the weight at the middle of step i. For width 2 there are ceil(512) + 1 = 513
// entries, and the last one, at x = 512.5 / 256 / 2 > 1, is clamped to weight 1.
std::vector<float> ramp_table(const BlendEdge& edge) {
    std::vector<float> table;
    if (edge.width <= 0) return table;
    table.resize(size_t(std::ceil(edge.width * kRampSteps)) + 1);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = float(blend_weight((double(i) + 0.5) / kRampSteps / edge.width, edge.gamma));
    return table;
}

// Shared by pin and mesh. It writes into the map through its reference, and ramps holds one table
// per side: left, right, top, bottom.
struct Sampler {
    const OutputSpec& outspec;
    OutputMap& map;
    bool weighted;
    uint16_t lifted;  // the weight of a pixel outside every soft edge
    std::array<std::vector<float>, 4> ramps;

    // The entry and weight of the point (s, t) of the region.
    void put(size_t at, double s, double t) const {
        // build_map sets every pixel to be rebuilt to kOutside first. Where neighbouring cells
        // overlap, the earlier one in row-major order wins.
        if (map.entries[at] != kOutside) return;  // the first cell to reach a pixel keeps it
        const Region& r = outspec.region;
        const double u = r.x + s * r.width;
        const double v = r.y + t * r.height;
        uint32_t qu, qv;
        // Nearest stores a whole pixel of the region. floor(10.9999999995 + kEdge) gives 11, so
        // values a rounding error below an edge fall onto it.
        if (map.sampling == Sampling::Nearest) {
            const auto px =
                std::clamp<int32_t>(int32_t(std::floor(u + kEdge)), r.x, r.x + r.width - 1);
            const auto py =
                std::clamp<int32_t>(int32_t(std::floor(v + kEdge)), r.y, r.y + r.height - 1);
            qu = uint32_t(px) * kFraction;
            qv = uint32_t(py) * kFraction;
        } else {
            // Subtracting 0.5 moves from pixel edges to pixel centres, so u = 100.5 gives qu = 100
            // * kFraction exactly. The clamp is to the whole frame, not the region.
            const double pu = std::clamp(u - 0.5, 0.0, double(kFrameWidth - 1));
            const double pv = std::clamp(v - 0.5, 0.0, double(kFrameHeight - 1));
            qu = std::min<uint32_t>(uint32_t(pu * kFraction + 0.5 + kHalfStep),
                                    (kFrameWidth - 1) * kFraction);
            qv = std::min<uint32_t>(uint32_t(pv * kFraction + 0.5 + kHalfStep),
                                    (kFrameHeight - 1) * kFraction);
        }
        map.entries[at] = qu | (qv << 16);
        // The distances are in frame pixels, measured from each of the region's four sides.
        if (weighted)
            map.weights[at] = weight(u - r.x, r.x + r.width - u, v - r.y, r.y + r.height - v);
    }

    // The weight at distances from the region's left, right, top and bottom.
    uint16_t weight(double left, double right, double top, double bottom) const {
        // Every side whose edge reaches this point multiplies its ramp in, so where two edges
        // overlap in a corner the weights multiply. Only a point outside all edges gets the lifted
        // weight and its flag.
        const double distance[4] = {left, right, top, bottom};
        double w = 1.0;
        bool in_edge = false;
        for (int side = 0; side < 4; ++side) {
            const BlendEdge& edge = outspec.blend[size_t(side)];
            if (edge.width > 0 && distance[side] < edge.width) {
                const std::vector<float>& ramp = ramps[size_t(side)];
                // A negative distance reads entry 0. A distance past the table reads the last
                // entry.
                w *= ramp[std::min(size_t(std::max(distance[side], 0.0) * kRampSteps),
                                   ramp.size() - 1)];
                in_edge = true;
            }
        }
        if (!in_edge) return lifted;
        return uint16_t(std::lround(w * kFullWeight));
    }
};

PixelBox clip(PixelBox box, int32_t width, int32_t height) {
    box.x0 = std::max(box.x0, 0);
    box.y0 = std::max(box.y0, 0);
    box.x1 = std::min(box.x1, width);
    box.y1 = std::min(box.y1, height);
    return box;
}

// The pixels whose centres may lie in `quad`.
PixelBox bounds(const std::array<Point, 4>& quad) {
    // A pixel's centre is at x + 0.5, so the box widens by half a pixel and rounds outwards. For x
    // from 10.2 to 20.7 it gives columns 9 to 21 (x1 = 22, exclusive).
    double x0 = quad[0].x, x1 = quad[0].x, y0 = quad[0].y, y1 = quad[0].y;
    for (const Point& p : quad) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {int32_t(std::floor(x0 - 0.5)), int32_t(std::floor(y0 - 0.5)),
            int32_t(std::ceil(x1 + 0.5)), int32_t(std::ceil(y1 + 0.5))};
}

void pin(const Sampler& sampler, const std::array<Point, 4>& corners, const PixelBox& box) {
    Homography h, inverse;
    // A quad with no usable map leaves its pixels at kOutside.
    if (!square_to_quad(corners, h) || !invert(h, inverse)) return;
    const int32_t width = sampler.map.width;
    const PixelBox area = clip(bounds(corners), width, sampler.map.height);
    // Only pixels inside both the quad's bounds and the requested box are visited.
    const PixelBox b{std::max(area.x0, box.x0), std::max(area.y0, box.y0),
                     std::min(area.x1, box.x1), std::min(area.y1, box.y1)};
    // The inverse's three rows at each pixel centre.
    const auto& m = inverse.m;
    for (int32_t y = b.y0; y < b.y1; ++y) {
        const double cy = y + 0.5;
        // The parts of the inverse's three dot products that depend only on y, computed once per
        // row.
        const double s_row = m[1] * cy + m[2], t_row = m[4] * cy + m[5], w_row = m[7] * cy + m[8];
        size_t at = size_t(y) * size_t(width) + size_t(b.x0);
        for (int32_t x = b.x0; x < b.x1; ++x, ++at) {
            // Each pixel from its own centre: no error builds up along a row.
            const double cx = x + 0.5;
            const double w = m[6] * cx + w_row;
            // W at or below zero, or NaN, lies on the far side of the projection. A pixel there
            // could otherwise divide into the square through a sign flip.
            if (!(w > 0)) continue;
            const double sn = m[0] * cx + s_row, tn = m[3] * cx + t_row;
            const double r = 1.0 / w;
            const double s = sn * r, t = tn * r;
            // Half-open on the far sides, so s = 1 or t = 1 is left out. Values within kEdge below
            // 0 count as 0.
            if (s >= -kEdge && s < 1.0 && t >= -kEdge && t < 1.0)
                sampler.put(at, std::max(s, 0.0), std::max(t, 0.0));
        }
    }
}

double cross(Point a, Point b) {
    return a.x * b.y - a.y * b.x;
}

// (a, b) with p = q0 + a (q1 - q0) + b (q3 - q0) + a b (q0 - q1 + q2 - q3),
// the inverse of a cell's bilinear map; false when p is not in the cell.
bool cell_coordinates(const std::array<Point, 4>& q, Point p, double& a, double& b) {
    const Point e{q[1].x - q[0].x, q[1].y - q[0].y};
    const Point f{q[3].x - q[0].x, q[3].y - q[0].y};
    const Point g{q[0].x - q[1].x + q[2].x - q[3].x, q[0].y - q[1].y + q[2].y - q[3].y};
    const Point h{p.x - q[0].x, p.y - q[0].y};
    // Writing h = a (e + b g) + b f and crossing with (e + b g) gives k2 b^2 + k1 b + k0 = 0.
    const double k2 = cross(g, f);
    const double k1 = cross(e, f) + cross(h, g);
    const double k0 = cross(h, e);
    auto along = [&](double bb) {
        const double dx = e.x + g.x * bb, dy = e.y + g.y * bb;
        // a is divided out along the axis where e + g b is larger, to avoid dividing by a
        // near-zero component.
        return std::fabs(dx) >= std::fabs(dy) ? (h.x - f.x * bb) / dx : (h.y - f.y * bb) / dy;
    };
    auto inside = [](double v) { return v >= -kCellSlack && v <= 1.0 + kCellSlack; };
    // With k2 tiny against k1 the equation is linear in b. A zero k1 as well leaves no solution.
    if (std::fabs(k2) <= 1e-12 * std::fabs(k1)) {
        if (k1 == 0) return false;
        b = -k0 / k1;
        a = along(b);
        return inside(a) && inside(b);
    }
    double d = k1 * k1 - 4.0 * k0 * k2;
    if (d < 0) return false;
    d = std::sqrt(d);
    // The root (-k1 - d) / 2k2 is tried first, and the first root that lands inside the cell is
    // used.
    for (const double root : {(-k1 - d) / (2.0 * k2), (-k1 + d) / (2.0 * k2)}) {
        b = root;
        a = along(b);
        if (inside(a) && inside(b)) return true;
    }
    return false;
}

void mesh(const Sampler& sampler, const PixelBox& box) {
    const OutputSpec& outspec = sampler.outspec;
    const int32_t columns = outspec.mesh_columns, rows = outspec.mesh_rows;
    const int32_t width = sampler.map.width;
    for (int32_t row = 0; row + 1 < rows; ++row) {
        for (int32_t column = 0; column + 1 < columns; ++column) {
            const size_t at = size_t(row * columns + column);
            // The corners go top left, top right, bottom right, bottom left: the clockwise order
            // the cell's map expects.
            const std::array<Point, 4> cell = {outspec.mesh[at], outspec.mesh[at + 1],
                                               outspec.mesh[at + size_t(columns) + 1],
                                               outspec.mesh[at + size_t(columns)]};
            PixelBox b = clip(bounds(cell), width, sampler.map.height);
            b = {std::max(b.x0, box.x0), std::max(b.y0, box.y0), std::min(b.x1, box.x1),
                 std::min(b.y1, box.y1)};
            for (int32_t y = b.y0; y < b.y1; ++y) {
                for (int32_t x = b.x0; x < b.x1; ++x) {
                    double a = 0, c = 0;
                    if (!cell_coordinates(cell, {x + 0.5, y + 0.5}, a, c)) continue;
                    // The cell's (a, b) becomes mesh-wide coordinates: with 3 columns, column 1
                    // and a = 0.5 give s = 0.75.
                    const double s = (column + std::clamp(a, 0.0, 1.0)) / (columns - 1);
                    const double t = (row + std::clamp(c, 0.0, 1.0)) / (rows - 1);
                    // As in pin, s = 1 and t = 1 are left out, so the last column and row of the
                    // mesh stay half-open.
                    if (s < 1.0 && t < 1.0)
                        sampler.put(size_t(y) * size_t(width) + size_t(x), s, t);
                }
            }
        }
    }
}

}  // namespace

PixelBox box_union(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    // A box that reports empty is skipped, so it does not stretch the union towards the origin.
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool build_map(const OutputSpec& outspec, int32_t width, int32_t height, OutputMap& map,
               const PixelBox* area) {
    const size_t pixels = size_t(width) * size_t(height);
    // The weights array exists only when there is a black lift or at least one soft edge.
    const bool weighted =
        outspec.black > 0 || std::any_of(outspec.blend.begin(), outspec.blend.end(),
                                         [](const BlendEdge& e) { return e.width > 0; });
    PixelBox box{0, 0, width, height};
    // A partial rebuild needs the kept map to match this spec's size, sampling and weighting.
    // Otherwise every pixel is rebuilt. Only the entries in the area are reset; weights are
    // written by put wherever it reaches.
    if (area != nullptr && map.width == width && map.height == height &&
        map.entries.size() == pixels && map.sampling == outspec.sampling &&
        weighted == !map.weights.empty()) {
        box = clip(*area, width, height);
        for (int32_t y = box.y0; y < box.y1; ++y)
            std::fill_n(
                map.entries.begin() + std::ptrdiff_t(size_t(y) * size_t(width) + size_t(box.x0)),
                box.x1 - box.x0, kOutside);
    } else {
        map.width = width;
        map.height = height;
        map.sampling = outspec.sampling;
        map.entries.assign(pixels, kOutside);
        if (weighted) {
            map.weights.assign(pixels, 0);
        } else {
            map.weights.clear();
        }
    }
    map.lift = outspec.black;
    std::string reason;
    // The check comes after the reset, so unusable points return false with the reset pixels
    // showing nothing.
    if (!points_usable(outspec, reason)) return false;
    // Outside every soft edge a lifted pixel keeps (255 - lift) / 255 of its
    // value and gains the lift, so white stays white.
    const auto lifted =
        outspec.black > 0
            ? uint16_t(std::lround(kFullWeight * (255.0 - outspec.black) / 255.0) | kLiftFlag)
            : kFullWeight;
    Sampler sampler{outspec, map, weighted, lifted, {}};
    if (weighted)
        for (int side = 0; side < 4; ++side)
            sampler.ramps[size_t(side)] = ramp_table(outspec.blend[size_t(side)]);
    switch (outspec.warp) {
        case Warp::Fit:
            pin(sampler, fitted_corners(outspec.region, width, height), box);
            break;
        case Warp::Corners:
            pin(sampler, outspec.corners, box);
            break;
        case Warp::Mesh:
            mesh(sampler, box);
            break;
    }
    return true;
}

PixelBox mesh_point_area(const OutputSpec& outspec, int32_t index, int32_t width, int32_t height) {
    // An empty box for an output that is not a mesh, or for an index out of range.
    if (outspec.warp != Warp::Mesh || index < 0 || index >= point_count(outspec)) return {};
    const int32_t columns = outspec.mesh_columns;
    const int32_t row = index / columns, column = index % columns;
    PixelBox box;
    // A point is a corner of up to four cells, at rows row - 1 and row and columns column - 1 and
    // column. The loops keep only the cells that exist, so point 0 touches only cell (0, 0).
    for (int32_t r = std::max(row - 1, 0); r <= std::min(row, outspec.mesh_rows - 2); ++r) {
        for (int32_t c = std::max(column - 1, 0); c <= std::min(column, columns - 2); ++c) {
            const size_t at = size_t(r * columns + c);
            box = box_union(box, bounds({outspec.mesh[at], outspec.mesh[at + 1],
                                         outspec.mesh[at + size_t(columns) + 1],
                                         outspec.mesh[at + size_t(columns)]}));
        }
    }
    return clip(box, width, height);
}

bool sampled_pixel(const OutputMap& map, int32_t x, int32_t y, int32_t& px, int32_t& py) {
    if (x < 0 || y < 0 || x >= map.width || y >= map.height) return false;
    const uint32_t e = map.entries[size_t(y) * size_t(map.width) + size_t(x)];
    if (e & kOutside) return false;
    // v is masked to 15 bits, below the bit that kOutside is tested on.
    const uint32_t u = e & 0xFFFFu, v = (e >> 16) & 0x7FFFu;
    // Bilinear entries sit on 1/kFraction steps, so half a step rounds them to the nearest pixel.
    // Nearest entries are already whole pixels.
    const uint32_t half = map.sampling == Sampling::Bilinear ? kFraction / 2 : 0;
    px = std::min<int32_t>(int32_t((u + half) / kFraction), kFrameWidth - 1);
    py = std::min<int32_t>(int32_t((v + half) / kFraction), kFrameHeight - 1);
    return true;
}

}  // namespace quild::output
