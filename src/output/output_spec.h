// What an outputs file says about each output of a run: where its picture
// goes (a monitor, full screen, or a window), which part of the show's
// 640 x 480 picture it shows, how that part is warped onto it (four corners
// or a mesh of points, in the output's own pixels), its soft edges, black
// level lift, sampling and whether the performer's overlay is drawn on it.
//
// Plain data: outputs_file.h reads it from text, outputs_text.h writes moved
// points back, output_map.h turns it into a per-pixel map.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quild::output {

inline constexpr int32_t kMaxOutputs = 16;
inline constexpr int32_t kMinMeshSide = 2;   // points along a side of a mesh
inline constexpr int32_t kMaxMeshSide = 33;  // (32 cells)
inline constexpr int32_t kMinOutputSide = 16;
inline constexpr int32_t kMaxOutputSide = 8192;

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A part of the show's picture, in its pixels: [x, x + width) x [y, y + height).
struct Region {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 640;
    int32_t height = 480;
    bool operator==(const Region&) const = default;
};

enum class Warp : uint8_t {
    Fit,      // none given: the region as large as it fits, centred, its shape kept
    Corners,  // four corners, clockwise from the top left
    Mesh,     // a grid of points, row by row from the top, bilinear between them
};

enum class Sampling : uint8_t { Nearest, Bilinear };

enum Side : uint8_t { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };
inline constexpr const char* kSideNames[4] = {"left", "right", "top", "bottom"};

// A soft edge: the region's outer `width` picture pixels on that side fade
// to black along a curve corrected for the projector's `gamma`.
struct BlendEdge {
    float width = 0;  // 0: no soft edge on this side
    float gamma = 2.2f;
};

struct OutputSpec {
    std::string name;
    int32_t line = 0;  // the line of its "output" word

    // Where the picture goes: a window of width x height, or monitor
    // `display` full screen; width x height 0 x 0 full screen: the monitor's
    // own size (known only when it opens).
    int32_t display = 0;
    bool fullscreen = true;
    int32_t width = 0;
    int32_t height = 0;

    Region region;
    Warp warp = Warp::Fit;
    std::array<Point, 4>
        corners{};             // Warp::Corners: top left, top right, bottom right, bottom left
    int32_t mesh_columns = 0;  // Warp::Mesh: points along a row
    int32_t mesh_rows = 0;
    std::vector<Point> mesh;  // row by row from the top, left to right
    std::array<BlendEdge, 4> blend{};
    uint8_t black = 0;  // lift of the black level outside the soft edges, 0-255
    Sampling sampling = Sampling::Nearest;
    bool overlay = false;

    // Where its settings stand in the text, for writing moved points back
    // (0: not given).
    int32_t corners_line = 0;
    int32_t mesh_line = 0;       // the "mesh COLS ROWS" line
    int32_t mesh_last_line = 0;  // the last line of its points
    int32_t last_line = 0;       // the last line of the block that says something
};

struct OutputsFile {
    std::vector<OutputSpec> outputs;
};

// The output called `name`, or -1.
int32_t find_output(const OutputsFile& file, const std::string& name);

// The number of movable points of an output: 4 corners (also for a fitted
// output, whose corners are then made), or the mesh's points.
int32_t point_count(const OutputSpec& outspec);

// The corners a fitted output shows its region with on a picture of
// width x height: as large as it fits, centred.
std::array<Point, 4> fitted_corners(const Region& region, int32_t width, int32_t height);

// The corners that make `outspec` fill its whole picture of width x height.
std::array<Point, 4> identity_corners(int32_t width, int32_t height);

}  // namespace quild::output
