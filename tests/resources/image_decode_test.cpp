// The JPEG and TGA decoders on generated members placed inside padding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "resources/image.h"
#include "resources/image_encode.h"
#include "resources/image_fixture.h"
#include "resources/picture_rows.h"

namespace quild {
namespace {

using test::MemberFile;

// decode_jpeg returns 1 on success, and 64 bytes of 0xAB follow the member. A grey result fills
// only grey. A colour result fills only colour, packed with a zero top byte. Every channel must
// land within 12 of the source.
TEST(DecodeJpeg, GreyAndColourRoundTrip) {
    for (uint8_t kind : {kImageGrey, kImageColour}) {
        SCOPED_TRACE(int(kind));
        const Image src = test::gradient_image(kind, 48, 20);
        MemberFile f(test::jpeg_file(src), std::vector<uint8_t>(64, 0xAB));
        Image out;
        std::string error;
        ASSERT_EQ(decode_jpeg(f.path, f.offset, f.size, out, &error), 1) << error;
        EXPECT_EQ(out.kind, kind);
        EXPECT_EQ(out.width, 48);
        EXPECT_EQ(out.height, 20);
        int worst = 0;
        if (kind == kImageGrey) {
            ASSERT_EQ(out.grey.size(), 48u * 20u);
            EXPECT_TRUE(out.colour.empty());
            for (size_t i = 0; i < out.grey.size(); ++i)
                worst = std::max(worst, std::abs(out.grey[i] - src.grey[i]));
        } else {
            ASSERT_EQ(out.colour.size(), 48u * 20u);
            for (size_t i = 0; i < out.colour.size(); ++i) {
                EXPECT_EQ(out.colour[i] >> 24, 0u);
                for (int shift : {0, 8, 16}) {
                    const int a = int(out.colour[i] >> shift) & 0xFF;
                    const int b = int(src.colour[i] >> shift) & 0xFF;
                    worst = std::max(worst, std::abs(a - b));
                }
            }
        }
        EXPECT_LE(worst, 12);  // lossy, but channels must not be swapped or shifted
    }
}

// A web page reads a JPEG member as the TGA, rows stored as differences, that
// the native decoder's picture was written to: the picture must come back bit
// for bit, grey and colour.
TEST(DecodeJpeg, DecodedPictureSurvivesAsTgaWithRowDifferences) {
    // Odd sizes are used, and the colour file is progressive. decode_tga returns 0 on success. The
    // tagged TGA is exactly kRowDifferenceTag longer than the plain one and restores to it byte
    // for byte. Tagging an already tagged file gives an empty result.
    for (uint8_t kind : {kImageGrey, kImageColour}) {
        SCOPED_TRACE(int(kind));
        MemberFile jpeg(test::jpeg_file(test::gradient_image(kind, 45, 17), kind == kImageColour));
        Image decoded, again;
        ASSERT_EQ(decode_jpeg(jpeg.path, jpeg.offset, jpeg.size, decoded, nullptr), 1);
        const std::vector<uint8_t> plain = encode_tga(decoded);
        const std::vector<uint8_t> differences = tga_with_row_differences(plain);
        ASSERT_EQ(differences.size(), plain.size() + kRowDifferenceTag.size());
        std::vector<uint8_t> restored;
        ASSERT_TRUE(tga_without_row_differences(differences, restored));
        EXPECT_EQ(restored, plain);
        // A plain TGA carries no tag and is left to the TGA decoder as it is.
        EXPECT_FALSE(tga_without_row_differences(plain, restored));
        EXPECT_TRUE(tga_with_row_differences(differences).empty());
        MemberFile tga(restored);
        ASSERT_EQ(decode_tga(tga.path, tga.offset, tga.size, again, nullptr), 0);
        EXPECT_EQ(again.kind, decoded.kind);
        EXPECT_EQ(again.width, decoded.width);
        EXPECT_EQ(again.height, decoded.height);
        EXPECT_EQ(again.grey, decoded.grey);
        EXPECT_EQ(again.colour, decoded.colour);
    }
}

TEST(DecodeJpeg, TruncatedOrForeignMemberFailsWithMessage) {
    // Every failure must return 0 and start its message with cannot decode JPEG ( followed by the
    // decoder's own text. It must also leave the Image with kind 0 and no pixels.
    const std::vector<uint8_t> whole = test::jpeg_file(test::gradient_image(kImageColour, 64, 64));
    const size_t half = whole.size() / 2;
    // The rest of the file follows the truncated member: a decoder that reads
    // past its member would find a complete picture there.
    const std::vector<uint8_t> head(whole.begin(), whole.begin() + long(half));
    const std::vector<uint8_t> rest(whole.begin() + long(half), whole.end());
    // After the 0xFF 0xC0 marker come two length bytes and a precision byte, so height and width
    // start at i + 5 and i + 7. Each is overwritten as the big-endian pair 0xFD 0xE8, and the
    // bound i + 8 keeps both writes inside the buffer.
    std::vector<uint8_t> huge = whole;  // frame header claims 65000 x 65000
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            for (size_t k : {i + 5, i + 7}) {
                huge[k] = 0xFD;
                huge[k + 1] = 0xE8;
            }
            break;
        }
    struct Case {
        const char* name;
        std::vector<uint8_t> member, trail;
        const char* says;
    } cases[] = {
        {"claims 65000 x 65000", huge, {}, "too large"},
        {"truncated", head, rest, "Premature end"},
        {"header only", std::vector<uint8_t>(whole.begin(), whole.begin() + 20), rest,
         "Premature end"},
        {"not a jpeg", std::vector<uint8_t>(300, 0x41), {}, "Not a JPEG"},
        {"empty", {}, whole, "Premature end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemberFile f(c.member, c.trail);
        Image out;
        std::string error;
        EXPECT_EQ(decode_jpeg(f.path, f.offset, f.size, out, &error), 0);
        EXPECT_EQ(error.rfind("cannot decode JPEG (", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(out.kind, 0);
        EXPECT_TRUE(out.grey.empty() && out.colour.empty());
    }
    // An unopenable path also returns 0, with no message requested.
    Image out;
    EXPECT_EQ(decode_jpeg("/nonexistent/quild.dat", 0, 100, out, nullptr), 0);
}

// Pixels are stored blue, green, red, so file bytes 1, 2, 3 become 0x030201. The file's last row
// becomes the image's first. The grey member's two ID bytes are skipped before its pixels.
TEST(DecodeTga, TrueColourAndGreyAreStoredBottomUp) {
    // Type 2, 2 x 2: file row 0 (bottom) = (1,2,3) (4,5,6); file row 1 (top) = (7,8,9) (10,11,12).
    MemberFile c(test::tga_file(2, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), {99, 99, 99});
    Image colour;
    ASSERT_EQ(decode_tga(c.path, c.offset, c.size, colour, nullptr), 0);
    EXPECT_EQ(colour.kind, kImageColour);
    EXPECT_EQ(colour.colour, (std::vector<uint32_t>{0x090807, 0x0C0B0A, 0x030201, 0x060504}));

    // Type 3, 3 x 2, with an ID field of 2 bytes in front of the pixels.
    MemberFile g(test::tga_file(3, 3, 2, {0xAA, 0xBB, 10, 20, 30, 40, 50, 60}, 2));
    Image grey;
    ASSERT_EQ(decode_tga(g.path, g.offset, g.size, grey, nullptr), 0);
    EXPECT_EQ(grey.kind, kImageGrey);
    EXPECT_EQ(grey.width, 3);
    EXPECT_EQ(grey.height, 2);
    EXPECT_EQ(grey.grey, (std::vector<uint8_t>{40, 50, 60, 10, 20, 30}));
}

// A 768-byte palette of 256 blue-green-red entries precedes the pixels. Each index comes back as
// 255 minus the file index, so 0, 5, 200 and 255 become 255, 250, 55 and 0, with rows flipped, and
// kind stays 0. palette_planes is three 256-entry planes (blue, green, red) indexed by the stored
// index. palette_levels holds red, green and blue interleaved, each divided by 4, so entry 250
// gives 62, 2 and 1.
TEST(DecodeTga, ColourMappedComplementsIndicesAndMirrorsPalette) {
    std::vector<uint8_t> body(768);
    for (int e = 0; e < 256; ++e) {  // entry e: blue e, green 2e, red 255 - e
        body[3 * e] = uint8_t(e);
        body[3 * e + 1] = uint8_t(2 * e);
        body[3 * e + 2] = uint8_t(255 - e);
    }
    body.insert(body.end(), {0, 5, 200, 255});  // bottom row (0, 5), top row (200, 255)
    MemberFile f(test::tga_file(1, 2, 2, body));
    Image im;
    ASSERT_EQ(decode_tga(f.path, f.offset, f.size, im, nullptr), 0);
    EXPECT_EQ(im.kind, 0);
    EXPECT_EQ(im.grey, (std::vector<uint8_t>{55, 0, 255, 250}));
    ASSERT_EQ(im.palette_planes.size(), 768u);
    ASSERT_EQ(im.palette_levels.size(), 768u);
    // File index 5 is stored as 250; both palettes at 250 describe entry 5.
    EXPECT_EQ(im.palette_planes[250], 5);
    EXPECT_EQ(im.palette_planes[256 + 250], 10);
    EXPECT_EQ(im.palette_planes[512 + 250], 250);
    EXPECT_EQ(im.palette_levels[3 * 250], 250 / 4);
    EXPECT_EQ(im.palette_levels[3 * 250 + 1], 10 / 4);
    EXPECT_EQ(im.palette_levels[3 * 250 + 2], 5 / 4);
}

// decode_tga returns -1 here. The messages count the 18-byte header: grey 4 × 4 needs 18 + 16 =
// 34, colour 2 × 2 needs 18 + 12 = 30, and mapped 2 × 2 needs 18 + 768 + 4 = 790. An 18 + 3 byte
// member reports 21 whatever its header claims.
TEST(DecodeTga, MalformedMembersFailWithoutReadingPastThem) {
    struct Case {
        const char* name;
        std::vector<uint8_t> member;
        const char* says;
    } cases[] = {
        {"short header", std::vector<uint8_t>(10, 0), "header truncated"},
        {"zero width", test::tga_file(3, 0, 4, std::vector<uint8_t>(16)), "zero size"},
        {"zero height", test::tga_file(2, 4, 0, std::vector<uint8_t>(16)), "zero size"},
        {"grey one byte short", test::tga_file(3, 4, 4, std::vector<uint8_t>(15)), "needs 34"},
        {"colour one byte short", test::tga_file(2, 2, 2, std::vector<uint8_t>(11)), "needs 30"},
        {"mapped without pixels", test::tga_file(1, 2, 2, std::vector<uint8_t>(768)), "needs 790"},
        {"huge header, tiny member", test::tga_file(2, 65535, 65535, {1, 2, 3}), "member has 21"},
        {"run-length encoded", test::tga_file(10, 7, 9, {1, 2, 3}), "run-length encoded TGA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Plenty of bytes follow the member; they must not count as pixel data.
        MemberFile f(c.member, std::vector<uint8_t>(4096, 7));
        Image out;
        std::string error;
        EXPECT_EQ(decode_tga(f.path, f.offset, f.size, out, &error), -1);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(out.grey.empty() && out.colour.empty());
    }
}

// A minimum equal to its maximum reads as an exact size, and a zero maximum leaves that side
// unbounded. An empty expectation accepts any loaded image. describe_mismatch gives its text
// whether or not the image matches.
TEST(ImageExpect, MismatchMessages) {
    Image colour;
    colour.kind = kImageColour;
    colour.width = 640;
    colour.height = 480;
    colour.colour.assign(640 * 480, 0);
    struct Case {
        ImageExpect expect;
        bool matches;
        const char* text;
    } cases[] = {
        {expect_exact(kImageGrey, 320, 10240), false,
         "expected a grey image of 320 x 10240, got colour 640 x 480"},
        {{kImageColour, 700, 400},
         false,
         "expected a colour image of at least 700 x 400, got colour 640 x 480"},
        {{kImageColour, 640, 256, 640, 0},
         true,
         "expected a colour image of 640 x at least 256, got colour 640 x 480"},
        {{kImageColour, 1, 1, 320, 240},
         false,
         "expected a colour image of at most 320 x 240, got colour 640 x 480"},
        {{}, true, "expected an image, got colour 640 x 480"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(image_matches(colour, c.expect), c.matches) << c.text;
        EXPECT_EQ(describe_mismatch(colour, c.expect), c.text);
    }
    EXPECT_FALSE(image_matches(Image{}, ImageExpect{})) << "an unloaded record never matches";
}

}  // namespace
}  // namespace quild
