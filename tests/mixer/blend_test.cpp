// The level blends ("luma_key", "shade") on every path: the weight worked out
// from the fader equals the level table's, and the ramp colour table computed
// with multiplies equals the same table looked up, for every weight and value.
// The "map" selection gives the same frame on every path.
#include "mixer/blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "mixer/transitions.h"
#include "resources/colour_table.h"

namespace quild {
namespace {

std::vector<uint8_t> ramp_table() {
    std::vector<uint8_t> t(128 * 256);
    for (int k = 0; k < 128; ++k)
        for (int v = 0; v < 256; ++v) t[size_t(k) * 256 + size_t(v)] = uint8_t(v * k / 127);
    return t;
}

TEST(Blend, WeightFromTheFaderEqualsTheLevelTable) {
    std::array<int32_t, 2304> table{};
    build_level_table(table);
    for (int32_t f = 0; f < 256; ++f)
        for (int32_t sum = 0; sum <= 765; ++sum)
            ASSERT_EQ(level_weight(sum, f) * 256, table[size_t(f * 6 + sum)]) << f << " " << sum;
}

TEST(Blend, OnlyTheExactRampIsRecognised) {
    std::vector<uint8_t> ramp = ramp_table();
    EXPECT_TRUE(is_ramp_colour_table(ramp));
    std::vector<uint8_t> longer = ramp;
    longer.resize(40000, 7);  // bytes past the 128 rows are never read
    EXPECT_TRUE(is_ramp_colour_table(longer));
    const struct {
        size_t at;
        int delta;
    } changes[] = {{0, 1}, {127 * 256 + 255, -1}, {64 * 256 + 100, 1}};
    for (const auto& c : changes) {
        std::vector<uint8_t> t = ramp;
        t[c.at] = uint8_t(t[c.at] + c.delta);
        EXPECT_FALSE(is_ramp_colour_table(t)) << c.at;
    }
    ramp.pop_back();
    EXPECT_FALSE(is_ramp_colour_table(ramp));
    EXPECT_FALSE(is_ramp_colour_table({}));
}

// For fader f: pixels whose down channels are all v and whose up pixel (v, g,
// 255 - g) has weight k, for every (v, k) that falls on this fader. Each pixel
// comes once among others of other weights, and once as a block of 16 of one
// weight, so both kinds of block are met.
struct Picture {
    std::vector<uint32_t> down, up;
};

Picture picture_for_fader(int32_t f) {
    Picture p;
    for (int32_t v = 0; v < 256; ++v) {
        const int32_t a = v + 255 - 768;           // sum - 768, always negative
        const int32_t floor_a6 = -((-a + 5) / 6);  // floor(a / 6)
        for (int32_t k = 0; k < 128; ++k) {
            if (k - floor_a6 != f) continue;
            const uint32_t g = uint32_t(v * 37) & 0xFF;
            p.down.push_back(0x5A000000u | uint32_t(v) * 0x010101u);
            p.up.push_back(0xC3000000u | uint32_t(v) | g << 8 | (255 - g) << 16);
        }
    }
    const size_t mixed = p.down.size();
    for (size_t i = 0; i < mixed; ++i) {
        for (int r = 0; r < 16; ++r) {
            p.down.push_back(p.down[i]);
            p.up.push_back(p.up[i]);
        }
    }
    while (p.down.size() % 16 != 0) {
        p.down.push_back(p.down.back());
        p.up.push_back(p.up.back());
    }
    return p;
}

std::vector<uint32_t> blend(const Picture& p, const std::vector<uint8_t>& table, bool ramp,
                            const std::array<int32_t, 2304>& level, int32_t f, bool with_up,
                            uint8_t path, std::vector<uint32_t>& wide) {
    std::vector<uint32_t> frame(p.down.size(), 0xAB000000u);
    const BlendInput in{frame.data(), p.down.data(), p.up.data(), frame.size(), path};
    blend_levels(in, {table.data(), ramp, level.data() + f * 6, f, with_up, wide.data()});
    return frame;
}

TEST(Blend, ComputedRampEqualsTheLookedUpTableForEveryWeightAndValue) {
    std::array<int32_t, 2304> level{};
    build_level_table(level);
    const std::vector<uint8_t> ramp = ramp_table();
    // A table that is not the ramp takes the lookup path on every vector path.
    std::vector<uint8_t> other = ramp;
    for (size_t i = 0; i < other.size(); ++i) other[i] = uint8_t(other[i] ^ (i % 3));
    std::vector<uint32_t> wide(128 * 256);
    size_t pixels = 0;
    for (int32_t f = 0; f < 256; ++f) {
        const Picture p = picture_for_fader(f);
        if (p.down.empty()) continue;
        pixels += p.down.size();
        for (bool with_up : {true, false}) {
            // Path 0 looks every value up in the table: the reference.
            const auto want_ramp = blend(p, ramp, false, level, f, with_up, kBlendScalar, wide);
            const auto want_other = blend(p, other, false, level, f, with_up, kBlendScalar, wide);
            for (uint8_t path = kBlendScalar; path <= best_drawing_path(); ++path) {
                SCOPED_TRACE("fader " + std::to_string(f) + (with_up ? " luma_key" : " shade") +
                             " path " + std::to_string(path));
                ASSERT_EQ(blend(p, ramp, true, level, f, with_up, path, wide), want_ramp);
                ASSERT_EQ(blend(p, other, false, level, f, with_up, path, wide), want_other);
            }
        }
    }
    EXPECT_GE(pixels, 128u * 256u * 17u);  // every (v, k) met, mixed and in a block
}

TEST(Blend, EveryPathWeighsEverySumAtEveryFaderLikeTheLevelTable) {
    std::array<int32_t, 2304> level{};
    build_level_table(level);
    // Rows that differ in every weight: T[k][255] is a distinct value per k.
    std::vector<uint8_t> table(128 * 256);
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i / 256 * 2 + i % 7);
    Picture p;
    for (uint32_t sum = 0; sum < 768; ++sum) {
        const uint32_t b = std::min(sum, 255u), g = std::min(sum - b, 255u);
        const uint32_t r = std::min(sum - b - g, 255u);
        p.down.push_back(0x00FFFFFFu);
        p.up.push_back(b | g << 8 | r << 16);
    }
    std::vector<uint32_t> wide(128 * 256);
    for (int32_t f = 0; f < 256; ++f) {
        const auto want = blend(p, table, false, level, f, false, kBlendScalar, wide);
        for (uint8_t path = kBlendAvx2; path <= best_drawing_path(); ++path)
            ASSERT_EQ(blend(p, table, false, level, f, false, path, wide), want)
                << "fader " << f << " path " << int(path);
    }
}

TEST(Blend, MapSelectionIsTheSameOnEveryPath) {
    // Every map value next to every other, against faders across the range.
    const size_t n = 256 * 64;
    std::vector<uint8_t> map(n);
    std::vector<uint32_t> up(n), down(n);
    for (size_t i = 0; i < n; ++i) {
        map[i] = uint8_t((i * 167) ^ (i >> 8));
        up[i] = uint32_t(i) * 2654435761u;
    }
    for (int32_t f : {1, 2, 100, 128, 200, 254, 255}) {
        std::vector<uint32_t> want(n, 0x11223344u);
        for (size_t i = 0; i < n; ++i)
            if (map[i] < f) want[i] = up[i];
        for (uint8_t path = kBlendScalar; path <= best_drawing_path(); ++path) {
            std::vector<uint32_t> frame(n, 0x11223344u);
            select_by_map({frame.data(), down.data(), up.data(), n, path}, map.data(), f);
            EXPECT_EQ(frame, want) << "fader " << f << " path " << int(path);
        }
    }
}

}  // namespace
}  // namespace quild
