// The open effect: background, face band, interlaced uncover with the rolling
// scan pattern and the flicker, the advance steps, and its images' sizes.
#include <gtest/gtest.h>

#include "effects/effect_call_fixture.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

// The effect's state block as the deck model sees it.
struct OpenBlock {
    // Row offset into the 1152-row scan pattern; each advance message adds 32, so fifteen messages
    // bring it back to 0 (15 × 32 = 480).
    int32_t scan_row;
    // Render toggles this, and it picks which face the pattern's clear bits show: 0 shows face2, 1
    // shows face.
    int32_t face_flip;
    // Threshold compared with the fade greys; it rises by 16 per advance message whatever the tick
    // count.
    int32_t reveal;
};

// Pack, load and decoded reference images are made once for the suite; tests compare with the
// decoded members, not the generated sources.
class OpenEffect : public test::EffectCallFixture<OpenBlock> {
  protected:
    static void SetUpTestSuite() {
        pack_ = new TempPack(test::open_members());
        load_error_ = show_.load(pack_->path, {"quild_open"});
        auto ref = [](const char* member) { return test::reference_image(pack_->path, member); };
        face_ = ref("quild\\face\\face.jpg");
        face2_ = ref("quild\\face\\face2.jpg");
        fade_ = ref("quild\\face\\fade.jpg");
        fade2_ = ref("quild\\face\\fade2.jpg");
        pattern_ = ref("quild\\open\\t.jpg");
        cross_ = ref("quild\\open\\cross.tga");
    }
    static void TearDownTestSuite() { delete pack_; }

    static inline TempPack* pack_ = nullptr;
    static inline Image face_, face2_, fade_, fade2_, pattern_, cross_;
};

TEST_F(OpenEffect, FrameIsBackgroundBandAndInterlacedUncover) {
    struct Case {
        int32_t reveal, scan_row;
        uint8_t flip;
        bool mirrored;  // the draw picks row 672 - scan_row
    } cases[] = {{0, 0, 0, false},    {100, 64, 0, true},  {200, 448, 1, false},
                 {300, 448, 0, true}, {352, 32, 0, false}, {100000, 96, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reveal);
        // Brace order follows the block's fields (scan_row, face_flip, reveal), not the Case's.
        state() = OpenBlock{c.scan_row, c.flip, c.reveal};
        // Picks the first seed from 1 upward whose first draw mod 3 is 2 exactly when the case is
        // mirrored, so the effect's own draw chooses the row this case expects.
        ASSERT_TRUE(test::seed_for([&](Rng r) { return (rng_next(r) % 3 == 2) == c.mirrored; },
                                   engine_.rng));
        call(kMsgRender);
        const int32_t t = c.reveal;
        // Mirrored 64 gives row 608; the largest is 672, and 672 + 480 rows = 1152, the pattern
        // height the load check demands.
        const size_t row = size_t(c.mirrored ? 672 - c.scan_row : c.scan_row);
        const uint32_t* clear_source = c.flip ? face_.colour.data() : face2_.colour.data();
        size_t band = 0, uncovered = 0;
        for (size_t i = 0; i < kFramePixels; ++i) {
            uint32_t want = grey(cross_.grey[i]);
            // Layers, later winning: cross background, then the face band where fade2 lies
            // strictly between t - 96 and t, then the uncover where fade ≤ t.
            if (fade2_.grey[i] > t - 96 && fade2_.grey[i] < t) want = face_.colour[i], ++band;
            if (fade_.grey[i] <= t) {
                // Pattern bytes are 0x20 or 0x60, so bit 0x40 cleanly splits face from the
                // flip-selected face.
                want = (pattern_.grey[row * 640 + i] & 0x40) ? face_.colour[i] : clear_source[i];
                ++uncovered;
            }
            ASSERT_EQ(engine_.frame_buffer[i], want) << i;
        }
        EXPECT_GT(uncovered, 0u);
        // At 0 the window (-96, 0) and at 352 the window (256, 352) hold no grey value, so no band
        // shows.
        EXPECT_EQ(band > 0, t > 0 && t <= 351);
        EXPECT_EQ(state().face_flip, c.flip ^ 1);
    }
}

TEST_F(OpenEffect, EveryAdvanceMessageRollsThePatternAndRaisesTheReveal) {
    call(kMsgAdvance, 0);
    EXPECT_EQ(state().scan_row, 32) << "tick count 0 still advances";
    EXPECT_EQ(state().reveal, 16);
    // Fifteen messages in all: scan row 15 × 32 = 480 wraps to 0, reveal 15 × 16 = 240.
    for (int i = 0; i < 14; ++i) call(kMsgAdvance, 200);
    EXPECT_EQ(state().scan_row, 0) << "the pattern repeats every 15 messages";
    EXPECT_EQ(state().reveal, 240);

    key(kInputKeyDown, 'Q');
    EXPECT_EQ(state().reveal, 240);
    call(kMsgReset);
    EXPECT_EQ(state().scan_row, 0);
    EXPECT_EQ(state().face_flip, 0);
    EXPECT_EQ(state().reveal, 0);
}

TEST_F(OpenEffect, ShortScanPatternIsALoadFailure) {
    std::vector<PackMember> members = test::open_members();
    // Index 4 is the T.JPG member in open_members' order.
    members[4] = test::jpeg_member("QUILD\\OPEN\\T.JPG", test::grey_blocks(640, 1100, 1, 1));
    TempPack bad(members);
    EXPECT_EQ(show_.load(bad.path, {"quild_open"}),
              "QUILD\\OPEN\\T.JPG: expected a grey image of 640 x 1152, got grey 640 x 1100");
    call(kMsgRender);
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0u));
    // Reloads the good pack so later tests see the load state the suite set up.
    EXPECT_EQ(show_.load(pack_->path, {"quild_open"}), "");
}

}  // namespace
}  // namespace quild
