// The title effect: the 20-step cycle of plain and inverted frames under the
// centred logo, and the sizes its images must have.
#include <gtest/gtest.h>

#include "effects/effect_call_fixture.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

// Block is one int32: the cycle step.
class TitleEffect : public test::EffectCallFixture<int32_t> {
  protected:
    static void SetUpTestSuite() {
        pack_ = new TempPack(test::title_members());
        load_error_ = show_.load(pack_->path, {"quild_title"});
        frames_ = test::reference_image(pack_->path, "quild\\title\\sebe.jpg");
    }
    static void TearDownTestSuite() { delete pack_; }

    int32_t step() { return state(); }

    static inline TempPack* pack_ = nullptr;
    static inline Image frames_;
};

TEST_F(TitleEffect, CycleShowsEachFrameInvertedThenPlainUnderTheLogo) {
    // Logo centred: x0 = 220, y0 = 190; only its interior, inset by 4 on each side, is expected at
    // grey 230.
    const int32_t x0 = (640 - test::kTitleLogoW) / 2, y0 = (480 - test::kTitleLogoH) / 2;
    // Renders after a reset: s = 1, 2, ..., 19, 0, 1.
    for (int32_t n = 1; n <= 21; ++n) {
        // Step s shows frame s / 2, inverted when s is odd: n = 5 gives s = 5, frame 2 inverted; n
        // = 20 gives s = 0 after the wrap.
        const int32_t s = n % 20, f = s / 2;
        SCOPED_TRACE(s);
        call(kMsgRender);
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
    for (int i = 0; i < 7; ++i) call(kMsgRender);
    for (int m : {2, 3, 7}) {
        // Messages 2, 3 and 7 with argument 3 leave the step at the 7 renders' count.
        call(uint8_t(m), 3);
        EXPECT_EQ(step(), 7);
    }
    call(kMsgReset);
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
        // Returns the load error text, empty on success; 4320 rows is nine frames instead of ten.
        EXPECT_EQ(test::load_effect_from("quild_title", bad.path), c.error);
    }
    EXPECT_EQ(test::load_effect_from("quild_title", pack_->path), "");
}

}  // namespace
}  // namespace quild
