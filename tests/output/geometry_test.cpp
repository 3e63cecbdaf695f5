// The geometry of an output: corner pins, meshes and soft edges, as the
// map they build samples the show's picture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/frame.h"
#include "core/vector_paths.h"
#include "output/blend_ramp.h"
#include "output/homography.h"
#include "output/output_map.h"
#include "output/warp.h"

namespace quild::output {
namespace {

// A picture whose every pixel differs from its neighbours.
std::vector<uint32_t> numbered_picture() {
    // The index is multiplied modulo 2^32 and kept to 24 colour bits. Any pixel taken from the
    // wrong place then shows up as a mismatch.
    std::vector<uint32_t> picture(kFramePixels);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint32_t(i * 2654435761u) & 0x00FFFFFFu;
    return picture;
}

// A corner-pin output over region, with corners in output pixels.
OutputSpec pinned(Region region, std::array<Point, 4> corners, Sampling sampling) {
    OutputSpec outspec;
    outspec.region = region;
    outspec.warp = Warp::Corners;
    outspec.corners = corners;
    outspec.sampling = sampling;
    return outspec;
}

// The mesh of columns x rows points spread evenly between four corners
// along straight lines (bilinearly), as a regular grid on a rectangle or a
// parallelogram.
OutputSpec gridded(Region region, std::array<Point, 4> c, int32_t columns, int32_t rows,
                   Sampling sampling) {
    // Mesh points are stored row by row, with a running from 0 to 1 across the columns and b down
    // the rows. With 4 columns, a is 0, 1/3, 2/3 and 1. Only corners 0, 1 and 3 are used, so c[2]
    // matters only through them. Columns and rows must be at least 2, or the divisions are by
    // zero.
    OutputSpec outspec;
    outspec.region = region;
    outspec.warp = Warp::Mesh;
    outspec.mesh_columns = columns;
    outspec.mesh_rows = rows;
    outspec.sampling = sampling;
    for (int32_t j = 0; j < rows; ++j) {
        for (int32_t i = 0; i < columns; ++i) {
            const double a = double(i) / (columns - 1), b = double(j) / (rows - 1);
            outspec.mesh.push_back({c[0].x + a * (c[1].x - c[0].x) + b * (c[3].x - c[0].x),
                                    c[0].y + a * (c[1].y - c[0].y) + b * (c[3].y - c[0].y)});
        }
    }
    return outspec;
}

std::vector<uint32_t> draw(const OutputSpec& outspec, int32_t width, int32_t height,
                           const std::vector<uint32_t>& picture) {
    OutputMap map;
    // Build failure is reported but drawing goes on, so a bad spec shows up as both a failure and
    // wrong pixels.
    EXPECT_TRUE(build_map(outspec, width, height, map));
    std::vector<uint32_t> padded(kPaddedPixels);
    // Sampling reads a padded copy of the picture, with its own pitch, not the frame itself.
    pad_picture({picture.data(), kFrameWidth}, padded.data());
    // The fill has its top byte set, which no masked picture pixel has. Any pixel draw_output
    // leaves unwritten therefore counts as wrong.
    std::vector<uint32_t> out(size_t(width) * size_t(height), 0xDEADBEEF);
    draw_output(map, {padded.data(), kPaddedPitch}, out.data(), width);
    return out;
}

struct Scaling {
    Region region;
    int32_t width, height;
};

TEST(OutputGeometry, IdentityCornersGiveAnExactNearestScaledCopyOfTheRegion) {
    const std::vector<uint32_t> picture = numbered_picture();
    const Scaling cases[] = {
        {{0, 0, 640, 480}, 640, 480},     {{0, 0, 640, 480}, 1920, 1080},
        {{320, 240, 320, 240}, 640, 480}, {{0, 0, 352, 480}, 1920, 1080},
        {{17, 3, 101, 77}, 333, 129},     {{0, 0, 640, 480}, 320, 200},
        {{600, 400, 40, 80}, 1280, 16},
    };
    for (const Scaling& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.region.width << "x" << c.region.height << " at " << c.region.x << ","
                     << c.region.y << " onto " << c.width << "x" << c.height);
        const std::vector<uint32_t> out =
            draw(pinned(c.region, identity_corners(c.width, c.height), Sampling::Nearest), c.width,
                 c.height, picture);
        size_t wrong = 0;
        for (int32_t y = 0; y < c.height; ++y) {
            // The pixel whose square holds the output pixel's centre, in whole numbers.
            const int64_t sy = c.region.y + (int64_t(2 * y + 1) * c.region.height) / (2 * c.height);
            for (int32_t x = 0; x < c.width; ++x) {
                const int64_t sx =
                    c.region.x + (int64_t(2 * x + 1) * c.region.width) / (2 * c.width);
                wrong += out[size_t(y) * size_t(c.width) + size_t(x)] !=
                         picture[size_t(sy) * kFrameWidth + size_t(sx)];
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// At one-to-one scale each sample falls on a pixel centre, so bilinear weights land wholly on one
// pixel and the copy must be exact.
TEST(OutputGeometry, BilinearAtOneToOneIsTheRegionItself) {
    const std::vector<uint32_t> picture = numbered_picture();
    const Region region{100, 60, 200, 150};
    const std::vector<uint32_t> out =
        draw(pinned(region, identity_corners(200, 150), Sampling::Bilinear), 200, 150, picture);
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 200; ++x)
            ASSERT_EQ(out[size_t(y) * 200 + size_t(x)],
                      picture[size_t(y + 60) * kFrameWidth + size_t(x + 100)])
                << x << "," << y;
}

TEST(OutputGeometry, AHomographySendsKnownPointsToKnownPlaces) {
    const std::array<Point, 4> quads[] = {
        {{{12, 8}, {1900, 0}, {1920, 1080}, {0, 1062}}},
        {{{300, 100}, {1500, 250}, {1700, 1000}, {100, 800}}},
        {{{0, 0}, {800, 0}, {700, 600}, {100, 600}}},
    };
    for (const auto& quad : quads) {
        Homography h, inverse;
        ASSERT_TRUE(square_to_quad(quad, h));
        ASSERT_TRUE(invert(h, inverse));
        const Point unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // The unit square's corners (0,0), (1,0), (1,1) and (0,1) must map onto the quad's corners
        // in that order, and back.
        for (int i = 0; i < 4; ++i) {
            const Point p = h.apply(unit[i]);
            EXPECT_NEAR(p.x, quad[size_t(i)].x, 1e-9);
            EXPECT_NEAR(p.y, quad[size_t(i)].y, 1e-9);
            const Point back = inverse.apply(quad[size_t(i)]);
            EXPECT_NEAR(back.x, unit[i].x, 1e-12);
            EXPECT_NEAR(back.y, unit[i].y, 1e-12);
        }
        // A projective map keeps lines: the square's centre goes where the
        // quadrilateral's diagonals cross.
        const Point a = quad[0], c = quad[2], b = quad[1], d = quad[3];
        const double den = (a.x - c.x) * (b.y - d.y) - (a.y - c.y) * (b.x - d.x);
        // t is where the line from a to c meets the line from b to d, as a fraction of the way
        // from a to c.
        const double t = ((a.x - b.x) * (b.y - d.y) - (a.y - b.y) * (b.x - d.x)) / den;
        const Point cross{a.x + t * (c.x - a.x), a.y + t * (c.y - a.y)};
        const Point centre = h.apply({0.5, 0.5});
        EXPECT_NEAR(centre.x, cross.x, 1e-9);
        EXPECT_NEAR(centre.y, cross.y, 1e-9);

        // Drawn: the output pixel at that crossing shows the region's centre
        // pixel, within half a pixel of where it should be.
        const Region region{0, 0, 640, 480};
        OutputMap map;
        ASSERT_TRUE(build_map(pinned(region, quad, Sampling::Nearest), 1920, 1080, map));
        int32_t px = 0, py = 0;
        ASSERT_TRUE(sampled_pixel(map, int32_t(cross.x), int32_t(cross.y), px, py));
        // The centre of the output pixel under the crossing, mapped back to the unit square.
        // Scaled by 640 and 480, it must lie within half a source pixel of the pixel actually
        // sampled.
        const Point seen = inverse.apply({std::floor(cross.x) + 0.5, std::floor(cross.y) + 0.5});
        EXPECT_LE(std::fabs(px + 0.5 - seen.x * 640), 0.5 + 1e-9);
        EXPECT_LE(std::fabs(py + 0.5 - seen.y * 480), 0.5 + 1e-9);
        // A looser check that the sampled pixel is near the region's centre, (320, 240).
        EXPECT_LE(std::fabs(px - 320), 2);
        EXPECT_LE(std::fabs(py - 240), 2);
        // Outside the quadrilateral the output is black.
        EXPECT_FALSE(sampled_pixel(map, 1919, 5, px, py));
    }
}

// For a rectangle or parallelogram, every grid size and both samplings must match the corner pin
// bit for bit.
TEST(OutputGeometry, AMeshOnARegularGridEqualsTheCornerPin) {
    const std::vector<uint32_t> picture = numbered_picture();
    const Region region{40, 20, 500, 400};
    // A rectangle and a parallelogram: a bilinear cell is then exactly the
    // projective map the corners give.
    const std::array<Point, 4> shapes[] = {
        {{{0, 0}, {1280, 0}, {1280, 720}, {0, 720}}},
        {{{100.5, 40}, {1200, 80}, {1150, 700.25}, {50.5, 660.25}}},
    };
    for (const auto& quad : shapes) {
        for (const Sampling sampling : {Sampling::Nearest, Sampling::Bilinear}) {
            for (const auto& [columns, rows] :
                 {std::pair{2, 2}, std::pair{4, 3}, std::pair{9, 7}}) {
                SCOPED_TRACE(::testing::Message()
                             << columns << "x" << rows << " mesh, "
                             << (sampling == Sampling::Nearest ? "nearest" : "bilinear"));
                const auto pin = draw(pinned(region, quad, sampling), 1280, 720, picture);
                const auto mesh =
                    draw(gridded(region, quad, columns, rows, sampling), 1280, 720, picture);
                size_t differ = 0;
                for (size_t i = 0; i < pin.size(); ++i) differ += pin[i] != mesh[i];
                EXPECT_EQ(differ, 0u);
            }
        }
    }
}

TEST(OutputGeometry, AFineMeshOnAPerspectivePinFollowsIt) {
    // Mesh points placed where the pin's homography sends a 17 x 17 grid:
    // between them the mesh is bilinear, so it may stray a little from the
    // pin, but never by a whole picture pixel.
    const std::array<Point, 4> quad = {{{300, 100}, {1500, 250}, {1700, 1000}, {100, 800}}};
    Homography h;
    ASSERT_TRUE(square_to_quad(quad, h));
    // This spec sets only the warp and mesh, so region and sampling keep their defaults.
    OutputSpec mesh;
    mesh.warp = Warp::Mesh;
    mesh.mesh_columns = mesh.mesh_rows = 17;
    for (int32_t j = 0; j < 17; ++j)
        for (int32_t i = 0; i < 17; ++i) mesh.mesh.push_back(h.apply({i / 16.0, j / 16.0}));
    OutputMap a, b;
    ASSERT_TRUE(build_map(pinned({0, 0, 640, 480}, quad, Sampling::Nearest), 1920, 1080, a));
    ASSERT_TRUE(build_map(mesh, 1920, 1080, b));
    size_t compared = 0;
    // Every 7th pixel each way gives 275 × 155 = 42625 probes. Requiring over 20000 inside both
    // maps keeps the check from passing on a nearly empty overlap.
    for (int32_t y = 0; y < 1080; y += 7) {
        for (int32_t x = 0; x < 1920; x += 7) {
            int32_t ax, ay, bx, by;
            const bool in_a = sampled_pixel(a, x, y, ax, ay), in_b = sampled_pixel(b, x, y, bx, by);
            if (!in_a || !in_b) continue;
            ++compared;
            EXPECT_LE(std::abs(ax - bx), 1) << x << "," << y;
            EXPECT_LE(std::abs(ay - by), 1) << x << "," << y;
        }
    }
    EXPECT_GT(compared, 20000u);
}

TEST(OutputGeometry, BlendRampsRiseMonotonicallyFromZeroToOne) {
    for (const double gamma : {0.5, 1.0, 1.8, 2.2, 2.6, 5.0}) {
        SCOPED_TRACE(gamma);
        // Exactly 0 at the start and 1 at the end, strictly increasing between, checked at 1000
        // steps.
        EXPECT_EQ(blend_weight(0.0, gamma), 0.0);
        EXPECT_DOUBLE_EQ(blend_weight(1.0, gamma), 1.0);
        double last = 0;
        for (int i = 1; i <= 1000; ++i) {
            const double x = i / 1000.0;
            const double w = blend_weight(x, gamma);
            EXPECT_GT(w, last) << x;
            last = w;
            // Two overlapping edges give the light of one.
            EXPECT_NEAR(std::pow(w, gamma) + std::pow(blend_weight(1.0 - x, gamma), gamma), 1.0,
                        1e-12);
        }
    }
}

TEST(OutputGeometry, SoftEdgesFadeTheRegionsEdgesAndTheLiftStaysOutsideThem) {
    // A 320-wide region onto 640 output pixels, so each picture column spans two output columns,
    // while rows map one to one.
    OutputSpec outspec = pinned({0, 0, 320, 480}, identity_corners(640, 480), Sampling::Nearest);
    outspec.blend[kRight] = {64, 2.2f};
    outspec.blend[kTop] = {32, 1.0f};
    // A black level of 12: lifted pixels get the weight 256 × 243 / 255, which rounds to 244. The
    // draw adds the lift, so white stays at 255 and black becomes 12.
    outspec.black = 12;
    OutputMap map;
    ASSERT_TRUE(build_map(outspec, 640, 480, map));
    ASSERT_EQ(map.weights.size(), map.entries.size());
    const auto weight = [&](int32_t x, int32_t y) {
        return map.weights[size_t(y) * 640 + size_t(x)];
    };
    // Along a row in the middle: lifted full weight, then the ramp down to
    // nothing at the right edge (64 picture pixels = 128 output pixels).
    const int32_t y = 240;
    const uint16_t lifted = weight(10, y);
    EXPECT_TRUE(lifted & kLiftFlag);
    // Weights are 9 bits with 256 as full. kLiftFlag marks the pixels that get the lift.
    EXPECT_EQ(lifted & 0x1FF, std::lround(256 * 243 / 255.0));
    EXPECT_EQ(weight(511, y), lifted);
    // The right ramp covers 64 picture columns, which is 128 output columns: x from 512 to 639.
    // There the weights never rise and carry no lift.
    for (int32_t x = 512; x < 640; ++x) {
        EXPECT_FALSE(weight(x, y) & kLiftFlag) << x;
        EXPECT_LE(weight(x + 1 < 640 ? x + 1 : x, y), weight(x, y)) << x;
    }
    EXPECT_EQ(weight(512, y), 256);
    // Pixel 639's centre is at 639.5 output, which is 319.75 picture, a quarter pixel from the
    // edge.
    EXPECT_LE(weight(639, y), 3);  // a quarter picture pixel from the edge
    // Down a column: the top edge rises from 0 to full weight.
    EXPECT_EQ(weight(100, 0), 0);
    // The top ramp spans 32 rows at one-to-one scale, so row 32 is the first at full, lifted
    // weight.
    for (int32_t row = 0; row + 1 < 32; ++row) EXPECT_LE(weight(100, row), weight(100, row + 1));
    EXPECT_EQ(weight(100, 32), lifted);

    // Drawn: a white picture becomes the weights, lifted where flagged.
    const std::vector<uint32_t> white(kFramePixels, 0xFFFFFF), black(kFramePixels, 0);
    std::vector<uint32_t> out(640 * 480);
    draw_output(map, {white.data(), kFrameWidth}, out.data(), 640);
    EXPECT_EQ(out[240 * 640 + 10], 0xFFFFFFu);
    EXPECT_LT(out[240 * 640 + 639], 0x040404u);
    draw_output(map, {black.data(), kFrameWidth}, out.data(), 640);
    // 0x0C is the lift of 12 in each channel. Inside the ramp at x = 600 no lift is added, so
    // black stays 0.
    EXPECT_EQ(out[240 * 640 + 10], 0x0C0C0Cu);
    EXPECT_EQ(out[240 * 640 + 600], 0u);
}

TEST(OutputGeometry, EveryVectorPathDrawsTheSameBits) {
    // Random entries and weights over a random picture: the baseline is the
    // reference, and odd widths leave tails for the scalar ends.
    std::vector<uint32_t> picture = numbered_picture();
    std::vector<uint32_t> padded(kPaddedPixels);
    pad_picture({picture.data(), kFrameWidth}, padded.data());
    uint32_t state = 7;
    // A 32-bit linear congruential generator with a fixed seed, so every run draws the same map.
    const auto next = [&] { return state = state * 1664525u + 1013904223u; };
    for (const Sampling sampling : {Sampling::Nearest, Sampling::Bilinear}) {
        for (const bool weighted : {false, true}) {
            OutputMap map;
            // An odd width leaves remainders past the vector widths, which the scalar ends must
            // handle.
            map.width = 203;
            map.height = 37;
            map.sampling = sampling;
            map.lift = 40;
            for (int32_t i = 0; i < map.width * map.height; ++i) {
                const uint32_t r = next();
                // Coordinates are in 64ths of a picture pixel, within 640 × 64 and 480 × 64, so
                // each fits 16 bits of the packed entry. Nearest sampling clears the fraction.
                uint32_t u = (r % (640 * 64)), v = (next() % (480 * 64));
                if (sampling == Sampling::Nearest) u &= ~63u, v &= ~63u;
                // One entry in 13 is kOutside, so the paths must agree on pixels with no source
                // too.
                map.entries.push_back(r % 13 == 0 ? kOutside : (u | v << 16));
                if (weighted)
                    map.weights.push_back(uint16_t((next() % 257) | (r % 3 == 0 ? kLiftFlag : 0)));
            }
            std::vector<uint32_t> reference(size_t(map.width) * size_t(map.height));
            draw_output_on(kBlendScalar, map, {padded.data(), kPaddedPitch}, reference.data(),
                           map.width);
            for (const uint8_t path : {kBlendAvx2, kBlendAvx512}) {
                // Filling with 1 makes any pixel a path fails to write differ from the reference.
                std::vector<uint32_t> out(reference.size(), 1);
                draw_output_on(path, map, {padded.data(), kPaddedPitch}, out.data(), map.width);
                EXPECT_EQ(out, reference) << "path " << int(path) << (weighted ? " weighted" : "")
                                          << (sampling == Sampling::Bilinear ? " bilinear" : "");
            }
        }
    }
}

}  // namespace
}  // namespace quild::output
