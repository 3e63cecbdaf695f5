#include "effect_api/draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/frame.h"
#include "support/image_fixture.h"

namespace quild {
namespace {

// A grey image whose byte at (c, r) is (c + 7 * r) & 0xFF, and a colour image
// whose pixel is 0x100000 + r * 0x1000 + c, so every copied pixel names its source.
Image make_grey(int32_t w, int32_t h) {
    return test::make_grey(w, h, [](int32_t c, int32_t r) { return uint8_t((c + 7 * r) & 0xFF); });
}

Image make_colour(int32_t w, int32_t h) {
    return test::make_colour(
        w, h, [](int32_t c, int32_t r) { return 0x100000u + uint32_t(r) * 0x1000u + uint32_t(c); });
}

constexpr uint32_t kBackground = 0xDEADBEEF;

// The rectangle of the target that was written, found by scanning for pixels that
// differ from the background, plus the pixel at its top-left corner.
struct Written {
    int32_t x0 = -1, y0 = -1, x1 = -1, y1 = -1;  // inclusive bounds, -1 when nothing was written
    long count = 0;
};

Written scan(const std::vector<uint32_t>& t) {
    Written w;
    for (int32_t y = 0; y < kFrameHeight; ++y)
        for (int32_t x = 0; x < kFrameWidth; ++x) {
            if (t[size_t(y) * kFrameWidth + x] == kBackground) continue;
            if (w.count == 0) w.x0 = w.x1 = x, w.y0 = w.y1 = y;
            w.x0 = std::min(w.x0, x);
            w.x1 = std::max(w.x1, x);
            w.y0 = std::min(w.y0, y);
            w.y1 = std::max(w.y1, y);
            ++w.count;
        }
    return w;
}

struct ClipCase {
    const char* what;
    int32_t x, y, w, h, sx, sy;
    int32_t image_w, image_h;
    // expected written rectangle (x0 == -1: nothing) and the source pixel at its top-left
    int32_t x0, y0, x1, y1, src_c, src_r;
};

const ClipCase kClipCases[] = {
    {"left cut shifts the source", -10, 5, 50, 4, 3, 2, 100, 20, 0, 5, 39, 8, 13, 2},
    {"right cut keeps 40 columns", 600, 0, 100, 2, 0, 0, 200, 10, 600, 0, 639, 1, 0, 0},
    {"top cut shifts the source", 0, -3, 5, 10, 0, 0, 20, 20, 0, 0, 4, 6, 0, 3},
    {"bottom cut", 0, 470, 4, 50, 0, 0, 10, 100, 0, 470, 3, 479, 0, 0},
    {"whole image, -1 sizes", 0, 0, -1, -1, 0, 0, 700, 500, 0, 0, 639, 479, 0, 0},
    {"block cut to the image", 10, 10, 100, 100, 5, 6, 20, 16, 10, 10, 24, 19, 5, 6},
    {"source start on the right edge", 0, 0, 10, 10, 30, 0, 30, 30, -1, -1, -1, -1, 0, 0},
    {"source start below the image", 0, 0, 10, 10, 0, 31, 30, 30, -1, -1, -1, -1, 0, 0},
    {"entirely left of the target", -50, 0, 49, 5, 0, 0, 100, 10, -1, -1, -1, -1, 0, 0},
    {"entirely below the target", 0, 480, 5, 5, 0, 0, 10, 10, -1, -1, -1, -1, 0, 0},
    {"zero width", 0, 0, 0, 5, 0, 0, 10, 10, -1, -1, -1, -1, 0, 0},
    {"negative source start", 0, 0, 5, 5, -1, 0, 10, 10, -1, -1, -1, -1, 0, 0},
    {"huge arguments do not overflow", 2147483000, 0, 2147483000, 5, 0, 0, 10, 10, -1, -1, -1, -1,
     0, 0},
};

TEST(Draw, BlockCopiesClipTheSameWay) {
    for (const ClipCase& k : kClipCases) {
        SCOPED_TRACE(k.what);
        const Image colour = make_colour(k.image_w, k.image_h);
        const Image grey_image = make_grey(k.image_w, k.image_h);
        for (int routine = 0; routine < 2; ++routine) {
            std::vector<uint32_t> target(kFramePixels, kBackground);
            if (routine == 0)
                blit_colour(target.data(), k.x, k.y, k.w, k.h, colour, k.sx, k.sy);
            else
                blit_grey_keyed(target.data(), k.x, k.y, k.w, k.h, grey_image, k.sx, k.sy, 0xEF);
            const Written w = scan(target);
            if (k.x0 < 0) {
                EXPECT_EQ(w.count, 0);
                continue;
            }
            EXPECT_EQ(w.x0, k.x0);
            EXPECT_EQ(w.y0, k.y0);
            EXPECT_EQ(w.x1, k.x1);
            EXPECT_EQ(w.y1, k.y1);
            // Colour fills the whole rectangle; the keyed grey copy skips key bytes.
            if (routine == 0) {
                EXPECT_EQ(w.count, long(k.x1 - k.x0 + 1) * (k.y1 - k.y0 + 1));
                EXPECT_EQ(target[size_t(k.y0) * kFrameWidth + k.x0],
                          colour.colour[size_t(k.src_r) * k.image_w + k.src_c]);
                // the far corner comes from the matching source pixel
                EXPECT_EQ(
                    target[size_t(k.y1) * kFrameWidth + k.x1],
                    colour
                        .colour[size_t(k.src_r + k.y1 - k.y0) * k.image_w + k.src_c + k.x1 - k.x0]);
            }
        }
    }
}

TEST(Draw, GreyExpandsAndKeyLeavesPixels) {
    Image im;
    im.kind = kImageGrey;
    im.width = 4;
    im.height = 1;
    im.grey = {127, 128, 0, 255};
    std::vector<uint32_t> target(kFramePixels, kBackground);
    blit_grey_keyed(target.data(), 2, 1, -1, -1, im, 0, 0, 127);
    const uint32_t* row = target.data() + kFrameWidth;
    EXPECT_EQ(row[2], kBackground);
    EXPECT_EQ(row[3], 0x808080u);
    EXPECT_EQ(row[4], 0u);
    EXPECT_EQ(row[5], 0xFFFFFFu);

    blit_grey(target.data(), 2, 1, -1, -1, im, 0, 0);
    EXPECT_EQ(row[2], 0x7F7F7Fu);
}

TEST(Draw, MismatchedImageStoreDrawsNothingAndClearZeroes) {
    std::vector<uint32_t> target(kFramePixels, kBackground);
    const Image grey_only = make_grey(8, 8);
    blit_colour(target.data(), 0, 0, -1, -1, grey_only, 0, 0);  // no colour pixels to read
    EXPECT_EQ(scan(target).count, 0);
    clear_target(target.data());
    for (uint32_t p : target) ASSERT_EQ(p, 0u);
}

}  // namespace
}  // namespace quild
