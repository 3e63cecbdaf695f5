// The title effect: the 20-step cycle of plain and inverted frames under the
// centred logo, and the sizes its images must have.
#include <gtest/gtest.h>

#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

class TitleEffect : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        pack_ = new TempPack(test::title_members());
        load_error_ = test::load_effect_from(effect_quild_title, pack_->path);
        frames_ = test::reference_image(pack_->path, "quild\\title\\sebe.jpg");
    }
    static void TearDownTestSuite() { delete pack_; }

    void SetUp() override {
        ASSERT_EQ(load_error_, "");
        allocate_frames(engine_);
        rec_.engine = &engine_;
        effect_quild_title(kMsgReset, rec_);
        ASSERT_EQ(rec_.state_size, 4);
    }
    int32_t step() { return *static_cast<int32_t*>(rec_.state); }

    static inline TempPack* pack_ = nullptr;
    static inline std::string load_error_;
    static inline Image frames_;
    Engine engine_;
    CallRecord rec_;
};

TEST_F(TitleEffect, CycleShowsEachFrameInvertedThenPlainUnderTheLogo) {
    const int32_t x0 = (640 - test::kTitleLogoW) / 2, y0 = (480 - test::kTitleLogoH) / 2;
    // Renders after a reset: s = 1, 2, ..., 19, 0, 1.
    for (int32_t n = 1; n <= 21; ++n) {
        const int32_t s = n % 20, f = s / 2;
        SCOPED_TRACE(s);
        effect_quild_title(kMsgRender, rec_);
        ASSERT_EQ(step(), s);
        const uint32_t flip = s % 2 ? 0xFFFFFFu : 0u;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                const bool logo = x >= x0 + 4 && x < x0 + test::kTitleLogoW - 4 && y >= y0 + 4 &&
                                  y < y0 + test::kTitleLogoH - 4;
                const uint32_t want =
                    logo ? grey(230) : frames_.colour[size_t(f * 480 + y) * 640 + x] ^ flip;
                ASSERT_EQ(engine_.frame_buffer[size_t(y) * 640 + x], want) << x << "," << y;
            }
    }
}

TEST_F(TitleEffect, OnlyRenderAndResetMoveTheStep) {
    for (int i = 0; i < 7; ++i) effect_quild_title(kMsgRender, rec_);
    for (int m : {2, 3, 7}) {
        rec_.ticks = 3;
        effect_quild_title(uint8_t(m), rec_);
        EXPECT_EQ(step(), 7);
    }
    effect_quild_title(kMsgReset, rec_);
    EXPECT_EQ(step(), 0);
}

TEST_F(TitleEffect, ImagesOfTheWrongSizeAreLoadFailures) {
    struct Case {
        PackMember member;
        const char* error;
    } cases[] = {
        {test::jpeg_member("QUILD\\TITLE\\SEBE.JPG", test::colour_blocks(640, 4320, 0)),
         "QUILD\\TITLE\\SEBE.JPG: expected a colour image of 640 x 4800, got colour 640 x 4320"},
        {test::tga_member("QUILD\\TITLE\\LOGO.TGA", test::bordered_logo(700, 40, 1)),
         "QUILD\\TITLE\\LOGO.TGA: expected a grey image of at most 640 x 480, got grey 700 x 40"},
    };
    for (const Case& c : cases) {
        std::vector<PackMember> members = test::title_members();
        for (PackMember& m : members)
            if (m.name == c.member.name) m = c.member;
        TempPack bad(members);
        EXPECT_EQ(test::load_effect_from(effect_quild_title, bad.path), c.error);
    }
    EXPECT_EQ(test::load_effect_from(effect_quild_title, pack_->path), "");
}

}  // namespace
}  // namespace quild
