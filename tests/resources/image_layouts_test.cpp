// TGA layouts, JPEG members without their end marker and pictures larger than
// their member may be, through load_image_expect over a pack: one table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/image.h"
#include "resources/image_fixture.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

// A TGA file with every header field given.
struct Tga {
    // Defaults give an uncompressed grey picture (type 3) of 2 x 1 at 8 bits per pixel with
    // descriptor 0, which the cases below read as bottom row first; descriptor bit 0x20 puts the
    // top row first and bit 0x10 makes each row run right to left.
    uint8_t type = 3, depth = 8, descriptor = 0;
    uint16_t width = 2, height = 1;
    std::vector<uint8_t> id{};
    uint8_t map_type = 0, map_bits = 0;
    uint16_t map_first = 0;
    std::vector<uint8_t> map{};  // map_length follows from map_bits
    std::vector<uint8_t> pixels{};

    std::vector<uint8_t> bytes() const {
        // The map length field counts entries, and each entry takes map_bits rounded up to whole
        // bytes: 32 bits gives 4 bytes, so an 8-byte map is 2 entries; 15 bits gives 2 bytes, so
        // {1, 2} is 1 entry; with map_bits 0 the count is 0 whatever map holds.
        const uint16_t entries = map_bits ? uint16_t(map.size() / ((map_bits + 7) / 8)) : 0;
        // Header bytes not set below, 8 to 11 among them, stay zero.
        std::vector<uint8_t> f(18, 0);
        // Stores little-endian, low byte first: 300 becomes 0x2C then 0x01.
        auto put16 = [&f](int at, uint16_t v) {
            f[at] = uint8_t(v);
            f[at + 1] = uint8_t(v >> 8);
        };
        f[0] = uint8_t(id.size());
        f[1] = map_type;
        f[2] = type;
        put16(3, map_first);
        put16(5, entries);
        f[7] = map_bits;
        put16(12, width);
        put16(14, height);
        f[16] = depth;
        f[17] = descriptor;
        // The ID field, the map and the pixels follow the header in that order, so a decoder must
        // skip id.size() bytes and then the whole map to reach the first pixel.
        for (const auto* part : {&id, &map, &pixels}) f.insert(f.end(), part->begin(), part->end());
        return f;
    }
};

// The member without its last two bytes (the end-of-image marker).
std::vector<uint8_t> without_end_marker(std::vector<uint8_t> jpeg) {
    // Both checks confirm the encoder ended the file with FF D9, so the resize removes exactly
    // that marker and no scan data.
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    jpeg.resize(jpeg.size() - 2);
    return jpeg;
}

// The member cut just before its last start-of-scan marker.
std::vector<uint8_t> without_last_scan(std::vector<uint8_t> jpeg) {
    // Byte stuffing in entropy-coded data means FF DA occurs only as a real start-of-scan marker,
    // so for a progressive file the cut keeps every earlier scan whole. If no marker is found,
    // last stays 0 and the member comes out empty.
    size_t last = 0;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last = i;
    jpeg.resize(last);
    return jpeg;
}

// Rewrites the height and width of the first baseline (C0) or progressive (C2) frame header: after
// the marker come a two-byte length and one precision byte, so the big-endian height sits at i+5
// and the width at i+7. The bound i + 8 < size keeps all four writes inside the data; with no such
// header the bytes come back unchanged.
std::vector<uint8_t> with_frame_size(std::vector<uint8_t> jpeg, uint16_t w, uint16_t h) {
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = uint8_t(h >> 8);
            jpeg[i + 6] = uint8_t(h);
            jpeg[i + 7] = uint8_t(w >> 8);
            jpeg[i + 8] = uint8_t(w);
            break;
        }
    return jpeg;
}

// What a case loads: kind, size and pixels, or a refusal starting with `says`.
struct Result {
    // An empty says means the case expects a load; a non-empty one means a refusal whose message
    // must start with it.
    uint8_t kind = 0;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> grey{};
    std::vector<uint32_t> colour{};
    std::string says{};
};
// The aggregate fills fields in declaration order, so grey leaves colour and says empty and colour
// leaves grey empty.
Result grey(int32_t w, int32_t h, std::vector<uint8_t> px) {
    return {kImageGrey, w, h, std::move(px)};
}
Result colour(int32_t w, int32_t h, std::vector<uint32_t> px) {
    return {kImageColour, w, h, {}, std::move(px)};
}
// Colour-mapped pictures keep kind 0 and their complemented indices.
Result mapped(int32_t w, int32_t h, std::vector<uint8_t> px) {
    // The indices go into grey, where the comparison below looks for them.
    return {0, w, h, std::move(px)};
}
Result refused(std::string says) {
    return {0, 0, 0, {}, {}, std::move(says)};
}

TEST(ImageLayouts, TgaKindsJpegEndsAndSizeLimits) {
    // Both ramps are 48 x 40, the size every JPEG case below expects.
    const Image grey_ramp = test::gradient_image(kImageGrey, 48, 40);
    const Image colour_ramp = test::gradient_image(kImageColour, 48, 40);
    const auto baseline = test::jpeg_file(colour_ramp);
    const auto progressive = test::jpeg_file(colour_ramp, true);
    const auto grey_progressive = test::jpeg_file(grey_ramp, true);

    // What the whole files decode to: a member missing only its end marker must
    // decode to exactly the same.
    Image whole_baseline, whole_progressive, whole_grey;
    {
        // Members are stored upper-cased and loaded by lower-case names, so this relies on lookup
        // ignoring case. The three decodes are the reference for the cases whose member only lacks
        // its end marker.
        TempPack pack({{"B.JPG", baseline}, {"P.JPG", progressive}, {"G.JPG", grey_progressive}});
        Pack p;
        p.path = pack.path;
        LoadStatus status;
        pack_read_directory(p, status);
        load_image(p, status, "b.jpg", whole_baseline);
        load_image(p, status, "p.jpg", whole_progressive);
        load_image(p, status, "g.jpg", whole_grey);
        // One status collects all three loads, so a single check after them covers each, with
        // first_error holding the first failure.
        ASSERT_FALSE(status.load_failed) << status.first_error;
    }

    // clang-format off
    const ImageExpect any{};
    // Worked cases: "grey, bottom row first" stores rows {1, 2} then {3, 4} bottom-up, so the
    // image reads {3, 4, 1, 2}; "24-bit" takes bytes 1, 2, 3 as low, middle and high byte, giving
    // 0x030201; "colour-mapped" turns index 3 into 255 - 3 = 252 and 4 into 251; and 60000 x 60000
    // is 3.6 billion pixels, above the 16777216 limit.
    struct Case {
        const char* what;
        const char* member;
        std::vector<uint8_t> bytes;
        ImageExpect expect;
        Result result;
    } cases[] = {
        {"grey, bottom row first", "A.TGA", Tga{.width = 2, .height = 2, .pixels = {1, 2, 3, 4}}.bytes(),
         any, grey(2, 2, {3, 4, 1, 2})},
        {"grey, top row first", "A.TGA",
         Tga{.descriptor = 0x20, .width = 2, .height = 2, .pixels = {1, 2, 3, 4}}.bytes(), any,
         grey(2, 2, {1, 2, 3, 4})},
        {"grey, right to left", "A.TGA", Tga{.descriptor = 0x30, .pixels = {1, 2}}.bytes(), any,
         grey(2, 1, {2, 1})},
        {"ID field skipped", "A.TGA", Tga{.id = {9, 9, 9}, .pixels = {7, 8}}.bytes(), any,
         grey(2, 1, {7, 8})},
        {"24-bit", "A.TGA", Tga{.type = 2, .depth = 24, .pixels = {1, 2, 3, 4, 5, 6}}.bytes(), any,
         colour(2, 1, {0x030201, 0x060504})},
        {"32-bit, alpha dropped", "A.TGA",
         Tga{.type = 2, .depth = 32, .pixels = {1, 2, 3, 0xFF, 5, 6, 7, 0x80}}.bytes(), any,
         colour(2, 1, {0x030201, 0x070605})},
        {"24-bit after a colour map it does not use", "A.TGA",
         Tga{.type = 2, .depth = 24, .map_type = 1, .map_bits = 24, .map = {9, 9, 9},
             .pixels = {1, 2, 3, 4, 5, 6}}.bytes(),
         any, colour(2, 1, {0x030201, 0x060504})},
        {"colour-mapped, indices complemented", "A.TGA",
         Tga{.type = 1, .map_type = 1, .map_bits = 32, .map_first = 3,
             .map = {10, 20, 30, 0, 40, 50, 60, 0}, .pixels = {3, 4}}.bytes(),
         any, mapped(2, 1, {252, 251})},
        {"run-length encoded", "A.TGA", Tga{.type = 10, .pixels = {1, 2}}.bytes(), any,
         refused("A.TGA: run-length encoded TGA (type 10) is not supported")},
        {"16-bit true colour", "A.TGA", Tga{.type = 2, .depth = 16, .pixels = {1, 2, 3, 4}}.bytes(),
         any, refused("A.TGA: 16-bit true-colour TGA (type 2) is not supported")},
        {"16-bit grey", "A.TGA", Tga{.depth = 16, .pixels = {1, 2, 3, 4}}.bytes(), any,
         refused("A.TGA: 16-bit grey TGA (type 3) is not supported")},
        {"15-bit palette", "A.TGA",
         Tga{.type = 1, .map_type = 1, .map_bits = 15, .map = {1, 2}, .pixels = {0, 0}}.bytes(),
         any, refused("A.TGA: colour-mapped TGA with 15-bit palette entries (type 1) is not supported")},
        {"TGA wider than its member may be", "A.TGA",
         Tga{.width = 3, .height = 1, .pixels = {1, 2, 3}}.bytes(), expect_exact(kImageGrey, 2, 1),
         refused("A.TGA: expected a grey image of 2 x 1, got grey 3 x 1")},
        {"baseline without end marker", "A.JPG", without_end_marker(baseline), any,
         colour(48, 40, whole_baseline.colour)},
        {"progressive without end marker", "A.JPG", without_end_marker(progressive), any,
         colour(48, 40, whole_progressive.colour)},
        {"grey progressive without end marker", "A.JPG", without_end_marker(grey_progressive),
         any, grey(48, 40, whole_grey.grey)},
        {"baseline cut inside its scan", "A.JPG",
         std::vector<uint8_t>(baseline.begin(), baseline.end() - 40), any,
         refused("A.JPG: cannot decode JPEG (Premature end of the member")},
        {"progressive without its last scan", "A.JPG", without_last_scan(progressive), any,
         refused("A.JPG: cannot decode JPEG (Premature end of the member: scan data incomplete)")},
        {"JPEG taller than its member may be", "A.JPG", baseline,
         ImageExpect{kImageColour, 0, 0, 48, 39},
         refused("A.JPG: expected a colour image of at most 48 x 39, got colour 48 x 40")},
        {"JPEG claiming more than any picture may be", "A.JPG",
         with_frame_size(progressive, 60000, 60000), any,
         refused("A.JPG: cannot decode JPEG (picture of 60000 x 60000 is too large: at most "
                 "16777216 pixels)")},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own single-member pack and a fresh status, so first_error can only
        // come from this case.
        TempPack pack({{c.member, c.bytes}});
        Pack p;
        p.path = pack.path;
        LoadStatus status;
        pack_read_directory(p, status);
        Image im;
        // Most cases pass any; the two size-limit cases pass an exact or an at-most expectation,
        // which the message then quotes.
        load_image_expect(p, status, c.member, im, c.expect);
        const Result& want = c.result;
        if (!want.says.empty()) {
            // rfind from position 0 can only match at the start, so this is a prefix test; it lets
            // "baseline cut inside its scan" name only the start of a message whose rest depends
            // on where the decoder stops.
            EXPECT_EQ(status.first_error.rfind(want.says, 0), 0u) << status.first_error;
            // A refused load must leave no pixels in either vector.
            EXPECT_TRUE(im.grey.empty() && im.colour.empty());
            continue;
        }
        // Colour-mapped images keep kind 0, which no expectation accepts: only
        // their decoding is checked.
        if (want.kind != 0) {
            EXPECT_FALSE(status.load_failed) << status.first_error;
        }
        EXPECT_EQ(im.kind, want.kind);
        EXPECT_EQ(im.width, want.width);
        EXPECT_EQ(im.height, want.height);
        EXPECT_EQ(im.grey, want.grey);
        EXPECT_EQ(im.colour, want.colour);
    }
}

// Each 32-bit map entry is read as blue, green, red and a fourth byte, so entry 3 is blue 10,
// green 20, red 30.
TEST(ImageLayouts, ColourMapEntriesLandAtTheirPixelValues) {
    // Entries 3 and 4 of a 32-bit map: palette position 255 - value.
    const auto bytes = Tga{
        .type = 1,
        .map_type = 1,
        .map_bits = 32,
        .map_first = 3,
        .map = {10, 20, 30, 0xFF, 40, 50, 60, 0xFF},
        .pixels = {3, 4}}.bytes();
    TempPack pack({{"M.TGA", bytes}});
    Pack p;
    p.path = pack.path;
    LoadStatus status;
    pack_read_directory(p, status);
    Image im;
    load_image(p, status, "m.tga", im);
    ASSERT_FALSE(status.load_failed) << status.first_error;
    // palette_planes holds three planes of 256 bytes, blue from 0, green from 256 and red from
    // 512, each indexed by the complemented value.
    ASSERT_EQ(im.palette_planes.size(), 768u);
    EXPECT_EQ(im.palette_planes[252], 10);        // blue of value 3
    EXPECT_EQ(im.palette_planes[256 + 252], 20);  // green
    EXPECT_EQ(im.palette_planes[512 + 251], 60);  // red of value 4
    // palette_levels holds three bytes per position, the first being red divided by 4: position
    // 251 (value 4) has red 60, giving 15.
    EXPECT_EQ(im.palette_levels[3 * 251], 60 / 4);
    // Position 255 stands for value 0, which a map starting at entry 3 does not cover, so it stays
    // 0.
    EXPECT_EQ(im.palette_planes[255], 0);  // value 0 is not in the map
}

}  // namespace
}  // namespace quild
