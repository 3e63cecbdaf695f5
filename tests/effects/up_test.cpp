// The up effect: identical rows of bars sampled 32 bytes apart from the
// headrot cover, one draw per render, and its checks of the cover's shape.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/effect_call_fixture.h"
#include "effects/rot_tower_headrot_fface_pack.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

// The fixture supplies engine_, block_, show_, load_error_ and call; this suite adds only the
// headrot pack, built and loaded once for all its tests.
class UpEffect : public test::EffectCallFixture<uint8_t> {
  protected:
    static void SetUpTestSuite() {
        pack_ = new TempPack(test::headrot_members());
        load_error_ = show_.load(pack_->path, {"quild_up"});
    }
    static void TearDownTestSuite() { delete pack_; }

    static inline TempPack* pack_ = nullptr;
};

TEST_F(UpEffect, EveryRowShowsTheCoverBytes32ApartMirrored) {
    const Image& cover = show_.picture("quild\\headrot\\cover.jpg");
    // Pick 0 is row 32: column 639 shows byte 20,480, column 0 byte 20,480 + 639 x 32.
    for (int32_t pick : {0, 1, 200, 447}) {
        SCOPED_TRACE(pick);
        // Finds a seed whose first draw mod 448 equals the pick, so the bars come from cover row
        // pick + 32.
        ASSERT_TRUE(test::seed_for([&](Rng r) { return rng_next(r) % 448 == pick; }, engine_.rng));
        Rng probe = engine_.rng;
        // probe is moved on by one draw to hold the generator state the render must leave behind.
        rng_next(probe);
        call(kMsgRender);
        EXPECT_EQ(engine_.rng.state, probe.state) << "one draw per render";
        const size_t row = size_t(pick + 32) * 640;
        // Column x reads the row's byte (639 - x) x 32. For pick 447 the last byte read is 479 x
        // 640 + 639 x 32 = 327,008, which lies in row 510, so the cover needs at least 511 rows.
        for (int32_t x = 0; x < 640; ++x)
            ASSERT_EQ(engine_.frame_buffer[size_t(x)], grey(cover.grey[row + size_t(639 - x) * 32]))
                << x;
        // Every other row must be an exact copy of row 0.
        for (int32_t y = 1; y < 480; ++y)
            ASSERT_TRUE(std::equal(engine_.frame_buffer.begin(), engine_.frame_buffer.begin() + 640,
                                   engine_.frame_buffer.begin() + size_t(y) * 640))
                << y;
    }
}

TEST_F(UpEffect, OtherMessagesLeaveTheTargetAlone) {
    // The fill survives only if none of these messages writes the frame.
    std::fill(engine_.frame_buffer.begin(), engine_.frame_buffer.end(), 0x00ABCDEFu);
    const std::vector<uint8_t> kept = block_;
    for (int m : {1, 2, 3, 5, 255}) {
        call(uint8_t(m));
        EXPECT_EQ(block_, kept);
    }
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0x00ABCDEFu));
}

TEST_F(UpEffect, ShortCoverIsNamedAtLoadAndRendersBlack) {
    std::vector<PackMember> members = test::headrot_members();
    for (PackMember& m : members)
        if (m.name == "QUILD\\HEADROT\\COVER.JPG")
            m = test::jpeg_member(m.name, test::grey_blocks(640, 400, 1, 1));
    TempPack bad(members);
    EXPECT_EQ(show_.load(bad.path, {"quild_up"}),
              "QUILD\\HEADROT\\COVER.JPG: expected a grey image of 640 x at least 511, got grey "
              "640 x 400");
    // After the failed load, a render must still overwrite the fill with black without reading the
    // short cover.
    std::fill(engine_.frame_buffer.begin(), engine_.frame_buffer.end(), 0x00ABCDEFu);
    call(kMsgRender);
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0u));

    // Read by headrot first, the short cover is named once, by the first need.
    show_.open(bad.path);
    EXPECT_EQ(show_.add({"quild_headrot", "quild_up"}),
              "QUILD\\HEADROT\\COVER.JPG: expected a grey image of 640 x at least 543, got grey "
              "640 x 400");
    // Only one error is recorded, even though both effects read the cover.
    EXPECT_EQ(show_.status.errors.size(), 1u);
    // Reloading the good pack restores the shared show for the other tests.
    EXPECT_EQ(show_.load(pack_->path, {"quild_up"}), "");
}

TEST_F(UpEffect, ACoverReadForAnotherEffectIsNamedWithUpWhenTooShortForIt) {
    show_.open(pack_->path);
    // The cover is placed as already read, so the size check happens only when quild_up is added,
    // and the message names that effect.
    show_.install("quild\\headrot\\cover.jpg", test::grey_blocks(640, 400, 1, 1));
    EXPECT_EQ(show_.add({"quild_up"}),
              "quild_up reads QUILD\\HEADROT\\COVER.JPG: expected a grey image of 640 x at least "
              "511, got grey 640 x 400");
    EXPECT_EQ(show_.load(pack_->path, {"quild_up"}), "");
}

TEST_F(UpEffect, DrawsTheCoverWhateverTheLoadOrder) {
    const Image cover = test::reference_image(pack_->path, "quild\\headrot\\cover.jpg");
    for (bool headrot_first : {true, false}) {
        SCOPED_TRACE(headrot_first);
        // A local show keeps this test's load orders away from the suite's shared show.
        test::LoadedShow show;
        ASSERT_EQ(headrot_first ? show.load(pack_->path, {"quild_headrot", "quild_up"})
                                : show.load(pack_->path, {"quild_up", "quild_headrot"}),
                  "");
        // quild_up sits second when headrot is loaded first.
        EffectInstance& up = show.effects[headrot_first ? 1 : 0];
        std::vector<uint8_t> block = test::reset_block(engine_, up, input_);
        // A default generator makes the expected row reproducible from a probe copy.
        engine_.rng = Rng{};
        Rng probe = engine_.rng;
        const size_t row = size_t(rng_next(probe) % 448 + 32) * 640;
        test::call_effect(engine_, up, block, input_, kMsgRender);
        // Pixel 0 is column 0, which reads the row's byte 639 x 32.
        EXPECT_EQ(engine_.frame_buffer[0], grey(cover.grey[row + 639 * 32]));
    }
}

}  // namespace
}  // namespace quild
