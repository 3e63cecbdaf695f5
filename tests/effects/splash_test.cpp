// The splash effect: checkerboard and full dissolve along the order map, the
// level's growth and ceiling, and the order map's required size.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

class SplashEffect : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        pack_ = new TempPack(test::splash_members());
        load_error_ = test::load_effect_from(effect_quild_splash, pack_->path);
        order_ = test::reference_image(pack_->path, "quild\\splash\\clear.jpg");
    }
    static void TearDownTestSuite() { delete pack_; }

    void SetUp() override {
        ASSERT_EQ(load_error_, "");
        allocate_frames(engine_);
        rec_.engine = &engine_;
        effect_quild_splash(kMsgReset, rec_);
        ASSERT_EQ(rec_.state_size, 4);
    }
    int32_t& level() { return *static_cast<int32_t*>(rec_.state); }
    void paint(uint32_t pixel) {
        std::fill(engine_.frame_buffer.begin(), engine_.frame_buffer.end(), pixel);
    }

    static inline TempPack* pack_ = nullptr;
    static inline std::string load_error_;
    static inline Image order_;
    Engine engine_;
    CallRecord rec_;
};

TEST_F(SplashEffect, BlacksOutOddSquaresUpToTheLevelAndAllUpToEightBelow) {
    for (int32_t level : {0, 8, 100, 262}) {
        SCOPED_TRACE(level);
        paint(0x00ABCDEFu);
        this->level() = level;
        effect_quild_splash(kMsgRender, rec_);
        size_t black = 0;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                const int32_t g = order_.grey[size_t(y) * 640 + x];
                const bool gone = (level >= g && (x + y) % 2 == 1) || level - 8 >= g;
                ASSERT_EQ(engine_.frame_buffer[size_t(y) * 640 + x], gone ? 0u : 0x00ABCDEFu)
                    << x << "," << y;
                black += gone;
            }
        EXPECT_GT(black, 0u);
        EXPECT_EQ(this->level(), level + 2);
    }
}

TEST_F(SplashEffect, LevelStopsAt264WhereEverythingIsBlack) {
    level() = 262;
    effect_quild_splash(kMsgRender, rec_);
    EXPECT_EQ(level(), 264);
    paint(0x00FFFFFFu);
    effect_quild_splash(kMsgRender, rec_);
    EXPECT_EQ(level(), 264) << "not 266";
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0u));
}

TEST_F(SplashEffect, IgnoresAdvanceAndInputAndReportsItsBlock) {
    level() = 40;
    paint(0x00112233u);
    void* block = rec_.state;
    for (int m : {2, 3, 9}) {
        rec_.ticks = 5;
        rec_.state = nullptr;
        effect_quild_splash(uint8_t(m), rec_);
        EXPECT_EQ(rec_.state, block);
        EXPECT_EQ(level(), 40);
    }
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0x00112233u));
    effect_quild_splash(kMsgReset, rec_);
    EXPECT_EQ(level(), 0);
}

TEST_F(SplashEffect, WrongSizedOrderMapIsALoadFailure) {
    TempPack bad(
        {test::jpeg_member("QUILD\\SPLASH\\CLEAR.JPG", test::grey_blocks(640, 240, 1, 1))});
    EXPECT_EQ(test::load_effect_from(effect_quild_splash, bad.path),
              "QUILD\\SPLASH\\CLEAR.JPG: expected a grey image of 640 x 480, got grey 640 x 240");
    paint(0x00FFFFFFu);
    effect_quild_splash(kMsgRender, rec_);
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0u))
        << "without its map it shows the dissolve's end";
    EXPECT_EQ(test::load_effect_from(effect_quild_splash, pack_->path), "");
}

}  // namespace
}  // namespace quild
