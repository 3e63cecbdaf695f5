// The encoders' output, checked byte by byte for TGA and by decoding for JPEG.
#include "resources/image_encode.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>

#include "support/image_fixture.h"

namespace quild {
namespace {

// Pixel value is (y * w + x) * 37 truncated to a byte, so in a 3 by 2 image, row 1 column 0 (index
// 3) holds 111.
Image grey_image(int32_t w, int32_t h) {
    return test::make_grey(w, h, [=](int32_t x, int32_t y) { return uint8_t((y * w + x) * 37); });
}

Image colour_image(int32_t w, int32_t h) {
    return test::make_colour(w, h, [](int32_t x, int32_t y) {
        return uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x40;
    });
}

// Decodes in memory; returns components and pixels (interleaved).
int decode(const std::vector<uint8_t>& bytes, int& w, int& h, std::vector<uint8_t>& pixels) {
    // The standard libjpeg error handler exits the process on a fatal error instead of returning,
    // so a bad stream ends the test program.
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    w = int(cinfo.output_width);
    h = int(cinfo.output_height);
    const int c = cinfo.output_components;
    pixels.assign(std::size_t(w) * h * c, 0);
    // One scanline per call, written at offset scanline * w * c of the interleaved buffer.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + std::size_t(cinfo.output_scanline) * w * c;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return c;
}

// The header is 18 bytes: byte 2 is the image type, 12–13 and 14–15 the little-endian width and
// height, 16 the bits per pixel.
TEST(ImageEncode, TgaGreyAndColourAreBottomUp) {
    const auto grey = encode_tga(grey_image(3, 2));
    ASSERT_EQ(grey.size(), 18u + 6u);
    EXPECT_EQ(grey[2], 3);
    EXPECT_EQ(grey[12] | grey[13] << 8, 3);
    EXPECT_EQ(grey[14] | grey[15] << 8, 2);
    // file row 0 is image row 1 (pixels 3, 4, 5)
    EXPECT_EQ(grey[18], uint8_t(3 * 37));
    // File row 1 column 0 is image row 0 pixel 0, whose value is 0.
    EXPECT_EQ(grey[21], uint8_t(0));

    const Image c = colour_image(2, 2);
    const auto colour = encode_tga(c);
    ASSERT_EQ(colour.size(), 18u + 12u);
    EXPECT_EQ(colour[2], 2);
    EXPECT_EQ(colour[16], 24);
    // With width 2, index 2 is row 1 column 0, which goes first in the file, its lowest byte
    // first.
    const uint32_t first = c.colour[2];  // image row 1, column 0
    EXPECT_EQ(colour[18], uint8_t(first));
    EXPECT_EQ(colour[19], uint8_t(first >> 8));
    EXPECT_EQ(colour[20], uint8_t(first >> 16));
}

TEST(ImageEncode, TgaMappedCarriesPaletteThenIndices) {
    std::array<uint32_t, 256> palette{};
    palette[7] = 0x00112233;
    const std::vector<uint8_t> indices = {7, 1, 2, 3};
    const auto out = encode_tga_mapped(2, 2, indices, palette);
    // 18 header bytes, 256 palette entries of 3 bytes each, then the 4 indices.
    ASSERT_EQ(out.size(), 18u + 768u + 4u);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 1);
    // Entry 7 starts at 18 + 7 * 3, with blue at offset 21 and red at offset 23.
    EXPECT_EQ(out[18 + 21], 0x33);  // entry 7: blue, green, red
    EXPECT_EQ(out[18 + 23], 0x11);
    // Offset 786 = 18 + 768 is the first index: the bottom row {2, 3}, then the top row {7, 1}.
    EXPECT_EQ(out[786], 2);  // bottom row first
    EXPECT_EQ(out[788], 7);
}

TEST(ImageEncode, JpegKeepsKindSizeAndColour) {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Image flat = grey_image(40, 24);
    for (auto& v : flat.grey) v = 200;
    EXPECT_EQ(decode(encode_jpeg(flat, 90), w, h, px), 1);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 24);
    // The tolerance allows for lossy coding of a flat area.
    EXPECT_NEAR(px[500], 200, 2);

    Image red = colour_image(16, 16);
    for (auto& p : red.colour) p = 0x00E01020;
    EXPECT_EQ(decode(encode_jpeg(red, 95), w, h, px), 3);
    EXPECT_NEAR(px[0], 0xE0, 4);
    EXPECT_NEAR(px[1], 0x10, 4);
    EXPECT_NEAR(px[2], 0x20, 4);
}

TEST(ImageEncode, RejectsMalformedImages) {
    Image bad = grey_image(4, 4);
    // One pixel short of 4 * 4; three indices for 2 * 2 fails too.
    bad.grey.pop_back();
    EXPECT_TRUE(encode_jpeg(bad, 80).empty());
    EXPECT_TRUE(encode_tga(bad).empty());
    Image none;
    EXPECT_TRUE(encode_tga(none).empty());
    EXPECT_TRUE(encode_tga_mapped(2, 2, {1, 2, 3}, {}).empty());
}

}  // namespace
}  // namespace quild
