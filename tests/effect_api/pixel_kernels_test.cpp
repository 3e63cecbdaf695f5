// The block kernels of the grey blits against their scalar loops, on every
// path this CPU runs: widths around each vector width (down to one column, as
// the narrow strips of the rot effect), strides wider than the block, every
// key, and a guard border that no path may write.
#include "effect_api/pixel_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/vector_paths.h"

namespace quild {
namespace {

constexpr int64_t kBorder = 3;  // guard pixels around the block
constexpr uint32_t kGuard = 0xA5C3E1F0u;

struct Case {
    int64_t w, h, src_stride;
};

const Case kCases[] = {{0, 3, 8},   {1, 4, 5},    {3, 2, 9},     {7, 3, 7},    {8, 2, 8},
                       {9, 2, 12},  {15, 2, 15},  {16, 3, 16},   {17, 2, 40},  {31, 2, 33},
                       {33, 2, 33}, {80, 5, 640}, {358, 2, 400}, {640, 2, 640}};

// A destination with a guard border, and source bytes exactly as many as the
// block reads (so a read past them shows under the address sanitizer).
struct Fixture {
    int64_t stride;
    std::vector<uint32_t> dst;
    std::vector<uint8_t> src;
    Fixture(const Case& c, uint32_t seed) : stride(c.w + 2 * kBorder) {
        dst.assign(size_t(stride * (c.h + 2 * kBorder)), kGuard);
        for (int64_t r = 0; r < c.h; ++r)
            for (int64_t x = 0; x < c.w; ++x)
                dst[size_t((r + kBorder) * stride + kBorder + x)] = r * 977 + x;
        const int64_t bytes = c.h == 0 || c.w == 0 ? 0 : (c.h - 1) * c.src_stride + c.w;
        // At least one byte, so that an empty block still points at memory:
        // the row pointers of a block zero pixels wide are a null pointer
        // plus an offset otherwise.
        src.resize(size_t(std::max<int64_t>(bytes, 1)));
        uint32_t x = seed;
        for (uint8_t& v : src) {
            x = x * 1664525u + 1013904223u;
            // Plenty of the keys that the tests use.
            v = (x >> 28) < 4 ? uint8_t((x >> 28) % 2 ? 255 : 0) : uint8_t(x >> 16);
        }
    }
    GreyBlock block(const Case& c) {
        return {
            dst.data() + kBorder * stride + kBorder, src.data(), c.w, c.h, stride, c.src_stride};
    }
};

TEST(PixelKernels, GreyBlockMatchesTheScalarLoop) {
    for (const Case& c : kCases) {
        Fixture want(c, 7);
        grey_block(want.block(c), kBlendScalar);
        for (uint8_t path = kBlendAvx2; path <= best_drawing_path(); ++path) {
            Fixture got(c, 7);
            grey_block(got.block(c), path);
            ASSERT_EQ(got.dst, want.dst) << "w " << c.w << " h " << c.h << " path " << int(path);
        }
    }
}

TEST(PixelKernels, KeyedGreyBlockMatchesTheScalarLoop) {
    for (const Case& c : kCases) {
        for (uint8_t key : {uint8_t(0), uint8_t(127), uint8_t(255)}) {
            Fixture want(c, 11);
            keyed_grey_block(want.block(c), key, kBlendScalar);
            for (uint8_t path = kBlendAvx2; path <= best_drawing_path(); ++path) {
                Fixture got(c, 11);
                keyed_grey_block(got.block(c), key, path);
                ASSERT_EQ(got.dst, want.dst)
                    << "w " << c.w << " h " << c.h << " key " << int(key) << " path " << int(path);
            }
        }
    }
}

TEST(PixelKernels, TheScalarLoopsKeepTheKeyAndTheBorder) {
    const Case c{5, 1, 5};
    Fixture f(c, 0);
    f.src = {0, 10, 255, 20, 0};
    keyed_grey_block(f.block(c), 0, kBlendScalar);
    const uint32_t* row = f.dst.data() + kBorder * f.stride;
    EXPECT_EQ(row[kBorder - 1], kGuard);
    EXPECT_EQ(row[kBorder + 0], 0u);  // kept: the key
    EXPECT_EQ(row[kBorder + 1], 0x0A0A0Au);
    EXPECT_EQ(row[kBorder + 2], 0xFFFFFFu);
    EXPECT_EQ(row[kBorder + 3], 0x141414u);
    EXPECT_EQ(row[kBorder + 4], 4u);  // kept
    EXPECT_EQ(row[kBorder + 5], kGuard);
}

}  // namespace
}  // namespace quild
