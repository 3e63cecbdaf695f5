// The up effect: identical rows of bars sampled 32 bytes apart from the
// headrot cover, one draw per render, and its checks of the cover's shape.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/rot_tower_headrot_fface_pack.h"
#include "effects/shared_images.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

class UpEffect : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::vector<PackMember> members = test::headrot_members();
        members.push_back(test::wave_member());
        pack_ = new TempPack(members);
    }
    static void TearDownTestSuite() { delete pack_; }

    void SetUp() override {
        ASSERT_EQ(
            test::load_effects_from(engine_, pack_->path, {effect_quild, effect_quild_headrot}),
            "");
        allocate_frames(engine_);
        rec_.engine = &engine_;
        effect_quild_up(kMsgLoad, rec_);
        ASSERT_EQ(engine_.status.first_error, "");
        ASSERT_EQ(rec_.state_size, 1);
    }

    static inline TempPack* pack_ = nullptr;
    Engine engine_;
    CallRecord rec_;
};

TEST_F(UpEffect, EveryRowShowsTheCoverBytes32ApartMirrored) {
    const Image& cover = headrot_cover_image();
    // Pick 0 is row 32: column 639 shows byte 20,480, column 0 byte 20,480 + 639 x 32.
    for (int32_t pick : {0, 1, 200, 447}) {
        SCOPED_TRACE(pick);
        ASSERT_TRUE(test::seed_for([&](Rng r) { return rng_next(r) % 448 == pick; }, engine_.rng));
        Rng probe = engine_.rng;
        rng_next(probe);
        effect_quild_up(kMsgRender, rec_);
        EXPECT_EQ(engine_.rng.state, probe.state) << "one draw per render";
        const size_t row = size_t(pick + 32) * 640;
        for (int32_t x = 0; x < 640; ++x)
            ASSERT_EQ(engine_.frame_buffer[size_t(x)], grey(cover.grey[row + size_t(639 - x) * 32]))
                << x;
        for (int32_t y = 1; y < 480; ++y)
            ASSERT_TRUE(std::equal(engine_.frame_buffer.begin(), engine_.frame_buffer.begin() + 640,
                                   engine_.frame_buffer.begin() + size_t(y) * 640))
                << y;
    }
}

TEST_F(UpEffect, OtherMessagesLeaveTheTargetAlone) {
    std::fill(engine_.frame_buffer.begin(), engine_.frame_buffer.end(), 0x00ABCDEFu);
    void* block = rec_.state;
    for (int m : {1, 2, 3, 5, 255}) {
        rec_.state = nullptr;
        effect_quild_up(uint8_t(m), rec_);
        EXPECT_EQ(rec_.state, block);
        EXPECT_EQ(rec_.state_size, 1);
    }
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0x00ABCDEFu));
}

TEST_F(UpEffect, ShortCoverIsNamedAtLoadAndRendersBlack) {
    std::vector<PackMember> members = test::headrot_members();
    for (PackMember& m : members)
        if (m.name == "QUILD\\HEADROT\\COVER.JPG")
            m = test::jpeg_member(m.name, test::grey_blocks(640, 400, 1, 1));
    TempPack bad(members);
    EXPECT_NE(test::load_effects_from(engine_, bad.path, {effect_quild_headrot}), "");
    engine_.status = {};
    effect_quild_up(kMsgLoad, rec_);
    EXPECT_EQ(engine_.status.first_error,
              "quild_up reads QUILD\\HEADROT\\COVER.JPG: expected a grey image of 640 x at least "
              "511, got grey 640 x 400");
    std::fill(engine_.frame_buffer.begin(), engine_.frame_buffer.end(), 0x00ABCDEFu);
    effect_quild_up(kMsgRender, rec_);
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0u));
    EXPECT_EQ(test::load_effects_from(engine_, pack_->path, {effect_quild_headrot}), "");
}

}  // namespace
}  // namespace quild
