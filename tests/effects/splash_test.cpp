// The splash effect: checkerboard and full dissolve along the order map, the
// level's growth and ceiling, and the order map's required size.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/effect_call_fixture.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

// Block is one int32: the dissolve level.
class SplashEffect : public test::EffectCallFixture<int32_t> {
  protected:
    static void SetUpTestSuite() {
        pack_ = new TempPack(test::splash_members());
        load_error_ = show_.load(pack_->path, {"quild_splash"});
        order_ = test::reference_image(pack_->path, "quild\\splash\\clear.jpg");
    }
    static void TearDownTestSuite() { delete pack_; }

    // Mutable alias of the block, so tests can set the level directly.
    int32_t& level() { return state(); }
    void paint(uint32_t pixel) {
        std::fill(engine_.frame_buffer.begin(), engine_.frame_buffer.end(), pixel);
    }

    static inline TempPack* pack_ = nullptr;
    static inline Image order_;
};

TEST_F(SplashEffect, BlacksOutOddSquaresUpToTheLevelAndAllUpToEightBelow) {
    for (int32_t level : {0, 8, 100, 262}) {
        SCOPED_TRACE(level);
        paint(0x00ABCDEFu);
        this->level() = level;
        call(kMsgRender);
        size_t black = 0;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                const int32_t g = order_.grey[size_t(y) * 640 + x];
                // Pixels with odd x + y go black once level ≥ grey, and all pixels once level - 8
                // ≥ grey; at level 8 grey 0 is fully black and greys 1-8 are checkered.
                const bool gone = (level >= g && (x + y) % 2 == 1) || level - 8 >= g;
                ASSERT_EQ(engine_.frame_buffer[size_t(y) * 640 + x], gone ? 0u : 0x00ABCDEFu)
                    << x << "," << y;
                black += gone;
            }
        EXPECT_GT(black, 0u);
        // Every render raises the level by 2.
        EXPECT_EQ(this->level(), level + 2);
    }
}

TEST_F(SplashEffect, LevelStopsAt264WhereEverythingIsBlack) {
    level() = 262;
    call(kMsgRender);
    // 264 - 8 = 256 exceeds every grey, so every pixel is black and the level stops here.
    EXPECT_EQ(level(), 264);
    paint(0x00FFFFFFu);
    call(kMsgRender);
    EXPECT_EQ(level(), 264) << "not 266";
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0u));
}

TEST_F(SplashEffect, IgnoresAdvanceAndInput) {
    level() = 40;
    paint(0x00112233u);
    for (int m : {2, 3, 9}) {
        // Messages 2, 3 and 9 with argument 5 neither move the level nor touch the frame.
        call(uint8_t(m), 5);
        EXPECT_EQ(level(), 40);
    }
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0x00112233u));
    call(kMsgReset);
    EXPECT_EQ(level(), 0);
}

TEST_F(SplashEffect, WrongSizedOrderMapIsALoadFailure) {
    TempPack bad(
        {test::jpeg_member("QUILD\\SPLASH\\CLEAR.JPG", test::grey_blocks(640, 240, 1, 1))});
    EXPECT_EQ(show_.load(bad.path, {"quild_splash"}),
              "QUILD\\SPLASH\\CLEAR.JPG: expected a grey image of 640 x 480, got grey 640 x 240");
    paint(0x00FFFFFFu);
    call(kMsgRender);
    // With the load failed, rendering blacks out the whole white frame.
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0u))
        << "without its map it shows the dissolve's end";
    // Restores the good map for the rest of the suite.
    EXPECT_EQ(show_.load(pack_->path, {"quild_splash"}), "");
}

}  // namespace
}  // namespace quild
