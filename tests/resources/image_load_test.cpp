// load_image and load_image_expect over a generated pack.
#include <gtest/gtest.h>

#include "resources/image.h"
#include "resources/image_fixture.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

class ImageLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::vector<uint8_t> colour =
            test::jpeg_file(test::gradient_image(kImageColour, 40, 30));
        // The first half of a valid JPEG, so decoding stops at a premature end.
        const std::vector<uint8_t> cut(colour.begin(), colour.begin() + long(colour.size() / 2));
        // PHOTO.JPEG holds the same bytes as COLOUR.JPG and differs only in its ending. BAD.TGA
        // claims 300 x 300 at three bytes per pixel, which needs 18 + 270000 = 270018 bytes, but
        // holds only 3 pixel bytes.
        temp_ = std::make_unique<TempPack>(std::vector<PackMember>{
            {"QUILD\\GREY.JPG", test::jpeg_file(test::gradient_image(kImageGrey, 16, 8))},
            {"QUILD\\COLOUR.JPG", colour},
            {"QUILD\\PHOTO.JPEG", colour},
            {"QUILD\\CUT.JPG", cut},
            {"QUILD\\LOGO.TGA", test::tga_file(3, 2, 1, {5, 6})},
            {"QUILD\\BAD.TGA", test::tga_file(2, 300, 300, {1, 2, 3})},
            {"QUILD\\ROT\\ROT_.JPG", colour},
        });
        pack_.path = temp_->path;
        pack_read_directory(pack_, status_);
        // A fatal failure here stops the test body from running.
        ASSERT_FALSE(status_.load_failed) << status_.first_error;
    }
    std::unique_ptr<TempPack> temp_;
    Pack pack_;
    LoadStatus status_;
};

// The decoder is picked from the upper-cased name's ending, so mixed case is recognised. "JPEG"
// ends in "PEG", which picks no decoder, and the load then neither fills the image nor reports
// anything.
TEST_F(ImageLoad, DecoderFollowsUpperCasedEnding) {
    struct Case {
        const char* name;
        uint8_t kind;
        int32_t width;
    } cases[] = {
        {"quild\\grey.jpg", kImageGrey, 16},  // lower-case ending is recognised
        {"QUILD\\COLOUR.JPG", kImageColour, 40},
        {"quild\\logo.Tga", kImageGrey, 2},
        {"quild\\photo.jpeg", 0, 0},  // ends in "PEG": nothing loaded, nothing reported
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image im;
        load_image(pack_, status_, c.name, im);
        // status_ is shared by all cases, so this also shows that no earlier case reported a
        // failure.
        EXPECT_FALSE(status_.load_failed) << status_.first_error;
        EXPECT_EQ(im.kind, c.kind);
        EXPECT_EQ(im.width, c.width);
    }
}

TEST_F(ImageLoad, FailuresNameTheMember) {
    struct Case {
        const char* name;
        const char* message_start;
    } cases[] = {
        {"quild\\missing.jpg", "member QUILD\\MISSING.JPG not found"},
        {"quild\\cut.jpg", "QUILD\\CUT.JPG: cannot decode JPEG ("},
        {"quild\\bad.tga", "QUILD\\BAD.TGA: TGA type 2 of 300 x 300 needs 270018 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh status per case, so first_error belongs to this member.
        LoadStatus status;
        Image im;
        load_image(pack_, status, c.name, im);
        EXPECT_EQ(status.load_failed, 1);
        // A prefix test: position 0 is the only place rfind may match.
        EXPECT_EQ(status.first_error.rfind(c.message_start, 0), 0u) << status.first_error;
        EXPECT_TRUE(im.grey.empty() && im.colour.empty());
    }
}

TEST_F(ImageLoad, ExpectChecksKindAndSizeAndKeepsFirstError) {
    Image ok;
    EXPECT_TRUE(
        load_image_expect(pack_, status_, "quild\\grey.jpg", ok, expect_exact(kImageGrey, 16, 8)));
    EXPECT_FALSE(status_.load_failed);

    Image wrong;
    // The member is colour 40 x 30, so both kind and size disagree and the message gives both.
    EXPECT_FALSE(load_image_expect(pack_, status_, "quild\\rot\\rot_.jpg", wrong,
                                   expect_exact(kImageGrey, 320, 10240)));
    EXPECT_EQ(status_.first_error,
              "QUILD\\ROT\\ROT_.JPG: expected a grey image of 320 x 10240, got colour 40 x 30");

    Image later;  // a second failure does not replace the first message
    EXPECT_FALSE(load_image_expect(pack_, status_, "quild\\missing.tga", later, {}));
    EXPECT_EQ(status_.first_error.rfind("QUILD\\ROT\\ROT_.JPG", 0), 0u);

    LoadStatus fresh;  // an unknown ending loads nothing, which no expectation accepts
    Image none;
    EXPECT_FALSE(load_image_expect(pack_, fresh, "quild\\photo.jpeg", none, {}));
    EXPECT_EQ(fresh.first_error, "QUILD\\PHOTO.JPEG: expected an image, got unloaded 0 x 0");
}

}  // namespace
}  // namespace quild
