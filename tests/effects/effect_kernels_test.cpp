// The hand-written vector kernels of the effects against their scalar
// reference, on every path this CPU runs, over the same inputs: row lengths
// that are not a multiple of any vector width, and values at the edges of
// what the kernels treat specially.
#include "effects/effect_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/vector_paths.h"

namespace quild {
namespace {

// A small reproducible generator for test inputs.
struct Noise {
    uint32_t x = 12345;
    uint32_t next() {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    }
};

const size_t kLengths[] = {0, 1, 7, 8, 15, 16, 17, 31, 33, 640, 643};

TEST(EffectKernels, SnowFillMatchesTheScalarLoop) {
    Noise noise;
    // Exactly the bytes the kernel may read, so a read past them shows under
    // the address sanitizer.
    std::vector<uint8_t> snow(255 * kFrameWidth + 259);
    for (uint8_t& v : snow) v = uint8_t(noise.next());
    // Some snow bytes are 2, which turns a grey 1 bright.
    for (size_t i = 0; i < snow.size(); i += 7) snow[i] = 2;
    // Offsets reach the map's corners: 255 rows down, 255 columns across.
    const uint32_t kinds[] = {0x010101u, 0x020202u, 0x030303u, 0x010100u, 0x000000u, 0x7F010101u};
    for (size_t n : kLengths) {
        for (int density : {0, 1, 4}) {  // marked pixels: none, some, all
            std::vector<uint32_t> row(n);
            std::vector<uint8_t> ox(n), oy(n);
            for (size_t x = 0; x < n; ++x) {
                const uint32_t r = noise.next();
                ox[x] = r % 5 == 0 ? 255 : uint8_t(r);
                oy[x] = r % 7 == 0 ? 255 : uint8_t(r >> 8);
                const bool marked = density == 4 || (density == 1 && r % 3 == 0);
                row[x] = marked ? kinds[(r >> 16) % 2] : kinds[2 + (r >> 16) % 4];
            }
            std::vector<uint32_t> want = row;
            fill_snow(want.data(), ox.data(), oy.data(), snow.data(), n, kBlendScalar);
            if (density == 4 && n > 0) {
                ASSERT_NE(want, row) << "the reference filled nothing";
            }
            for (uint8_t path = kBlendAvx2; path <= best_drawing_path(); ++path) {
                std::vector<uint32_t> got = row;
                fill_snow(got.data(), ox.data(), oy.data(), snow.data(), n, path);
                ASSERT_EQ(got, want)
                    << "n " << n << " density " << density << " path " << int(path);
            }
        }
    }
}

TEST(EffectKernels, GreyLookupMatchesTheScalarLoop) {
    Noise noise;
    // Small tables, and indices on their last bytes, where a four-byte read
    // would run past the end.
    for (size_t size : {size_t(4), size_t(5), size_t(77), size_t(76800)}) {
        std::vector<uint8_t> table(size);
        for (uint8_t& v : table) v = uint8_t(noise.next());
        for (size_t n : kLengths) {
            // Scattered indices; then rising ones, as a slightly stretched
            // row reads (blocks of sixteen within 64 bytes, now and then one
            // index below its block's first).
            std::vector<uint32_t> index(n);
            for (size_t i = 0; i < n; ++i) {
                const uint32_t r = noise.next();
                index[i] = r % 4 == 0 ? uint32_t(size - 1 - r % 3) : r % uint32_t(size);
            }
            // Steps of 1.5 and of 64 / 15, which puts the last index of a
            // block of sixteen right at or past 64 bytes from its first; the
            // steep indices end 30 bytes before the table does, so the last
            // block's 64 bytes would run past it.
            std::vector<uint32_t> rising(n), steep(n);
            const size_t from = size > n * 64 / 15 + 30 ? size - n * 64 / 15 - 30 : 0;
            for (size_t i = 0; i < n; ++i) {
                const uint32_t r = noise.next();
                const size_t back = r % 13 == 0 ? 2 : 0;
                rising[i] = uint32_t(std::min(from + i * 3 / 2 - back, size - 1));
                steep[i] = uint32_t(std::min(from + i * 64 / 15, size - 1));
            }
            const struct {
                const char* name;
                const std::vector<uint32_t>* at;
            } patterns[] = {{"scattered", &index}, {"rising", &rising}, {"steep", &steep}};
            for (const auto& [name, at] : patterns) {
                std::vector<uint32_t> want(n, 1), got(n, 1);
                grey_lookup(want.data(), table.data(), size, at->data(), n, kBlendScalar);
                for (uint8_t path = kBlendAvx2; path <= best_drawing_path(); ++path) {
                    std::fill(got.begin(), got.end(), 1u);
                    grey_lookup(got.data(), table.data(), size, at->data(), n, path);
                    ASSERT_EQ(got, want)
                        << "size " << size << " n " << n << " path " << int(path) << " " << name;
                }
            }
        }
    }
}

TEST(EffectKernels, GreyTexelsMatchTheScalarLoop) {
    Noise noise;
    std::vector<uint8_t> texture(256 * 256);  // no spare bytes past the texture
    for (uint8_t& v : texture) v = uint8_t(noise.next());
    for (size_t n : kLengths) {
        // Scattered coordinates (corners of the texture come up often: 255 + d
        // wraps), then a smooth map as a screen is drawn: u rising slowly
        // along the row, v steady with a step now and then.
        std::vector<uint8_t> u(n), v(n);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t r = noise.next();
            const bool smooth = i >= n / 2;
            u[i] = smooth ? uint8_t(200 + i * 2 / 5) : r % 3 == 0 ? 255 : uint8_t(r);
            v[i] = smooth ? uint8_t(254 + i / 23) : r % 5 == 0 ? 255 : uint8_t(r >> 8);
        }
        for (uint8_t d : {uint8_t(0), uint8_t(1), uint8_t(200), uint8_t(255)}) {
            std::vector<uint32_t> want(n), got(n);
            grey_texels(want.data(), u.data(), v.data(), texture.data(), d, n, kBlendScalar);
            for (uint8_t path = kBlendAvx2; path <= best_drawing_path(); ++path) {
                std::fill(got.begin(), got.end(), 0u);
                grey_texels(got.data(), u.data(), v.data(), texture.data(), d, n, path);
                ASSERT_EQ(got, want) << "n " << n << " d " << int(d) << " path " << int(path);
            }
        }
    }
}

TEST(EffectKernels, TextureIdsMatchTheScalarLoop) {
    Noise noise;
    // Ids 1-4 in runs (as faces leave them), ids with a stray byte or a fourth
    // byte set, 0 and 5 (not ids), and the chosen id m from 0 to 5.
    const uint32_t kinds[] = {0x010101u, 0x020202u, 0x030303u,   0x040404u, 0x000000u,
                              0x050505u, 0x010102u, 0xFF010101u, 0x7F7F7Fu};
    for (size_t n : kLengths) {
        std::vector<std::vector<uint32_t>> images(4, std::vector<uint32_t>(n));
        for (auto& image : images)
            for (uint32_t& p : image) p = noise.next();
        const uint32_t* sources[4] = {images[0].data(), images[1].data(), images[2].data(),
                                      images[3].data()};
        std::vector<uint32_t> frame(n);
        uint32_t kind = 0;
        for (size_t i = 0; i < n; ++i) {
            if (noise.next() % 5 == 0) kind = noise.next() % 9;
            frame[i] = kinds[kind];
        }
        // flipped 0 reads no source inverted; 1-4 read that id's source inverted.
        for (int32_t m = 0; m <= 5; ++m) {
            const int32_t flipped = m % 5;
            std::vector<uint32_t> want = frame;
            texture_ids(want.data(), sources, m, flipped, n, kBlendScalar);
            for (uint8_t path = kBlendAvx2; path <= best_drawing_path(); ++path) {
                std::vector<uint32_t> got = frame;
                texture_ids(got.data(), sources, m, flipped, n, path);
                ASSERT_EQ(got, want) << "n " << n << " m " << m << " path " << int(path);
            }
        }
    }
}

}  // namespace
}  // namespace quild
