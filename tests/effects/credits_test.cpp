// The credits effect: the hold sweep (start, stretch, wrap, hold every fourth
// render, source and inversion draws), the two rolling names with their
// random jumps, the roll advance, and the sizes its images must have.
#include <gtest/gtest.h>

#include "effects/effect_call_fixture.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

// Mirrors the effect's state block so tests can set and read the two roll positions through
// state().
struct CreditsBlock {
    int32_t roll_a, roll_b;
};

class CreditsEffect : public test::EffectCallFixture<CreditsBlock> {
  protected:
    static void SetUpTestSuite() {
        // Built once for the whole suite; the reference images are decoded from the same pack the
        // effect loads from.
        pack_ = new TempPack(test::credits_members());
        main_ = test::reference_image(pack_->path, "quild\\credits\\orvane.tga");
        alt_ = test::reference_image(pack_->path, "quild\\credits\\brimwhistle.tga");
    }
    static void TearDownTestSuite() { delete pack_; }

    // Every test starts from a fresh load: the hold count is the show's, from 0.
    void SetUp() override {
        // Reloading before the base SetUp gives each test its own show, so render counts left by
        // earlier tests do not carry over.
        load_error_ = show_.load(pack_->path, {"quild_credits"});
        EffectCallFixture::SetUp();
    }

    // The sweep the effect should draw from the draws of `rng`, with the
    // stretched step or, when `hold`, step 1.0; columns 16 and up (the name
    // markers live in columns 0-15).
    static bool sweep_matches(const std::vector<uint32_t>& f, Rng rng, bool hold) {
        // Four draws in this order: a start of (draw % 640) * 480, so a draw of 1000 gives 360 *
        // 480 = 172800; a stretch of 256 / (250 + draw % 12), from 256/261 up to 256/250; the
        // alternative source when a draw % 4 is 3; and an inversion mask of 0xFF when the next
        // draw % 4 is 3.
        double pos = double((rng_next(rng) % 640) * 480);
        float step = 256.0f / float(rng_next(rng) % 12 + 250);
        if (hold) step = 1.0f;
        const Image& source = rng_next(rng) % 4 == 3 ? alt_ : main_;
        const uint8_t flip = rng_next(rng) % 4 == 3 ? 0xFF : 0;
        for (size_t i = 0; i < kFramePixels; ++i) {
            if (i % 640 >= 16 && f[i] != grey(uint8_t(source.grey[size_t(pos)] ^ flip)))
                return false;
            pos += double(step);
            // 307200 is 640 * 480, the source picture's byte count, so the read wraps back to its
            // start.
            if (pos >= 307200.0) pos -= 307200.0;
        }
        return true;
    }

    static inline TempPack* pack_ = nullptr;
    static inline Image main_, alt_;
};

TEST_F(CreditsEffect, SweepFollowsItsDrawsAndHoldsStillEveryFourthRender) {
    // Starting seeds that give each source and inversion in turn.
    struct Case {
        bool alt, inverted;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true},
                 {false, false}, {true, true},  {false, true}, {true, false}};
    std::vector<int> holds;
    for (int n = 0; n < 8; ++n) {
        const Case& c = cases[n];
        ASSERT_TRUE(test::seed_for(
            [&](Rng r) {
                rng_next(r);
                // A stretch of exactly 1.0 would make the held and stretched sweeps identical, and
                // the ASSERT_NE below could not tell them apart.
                if (rng_next(r) % 12 + 250 == 256) return false;  // a stretch of exactly 1.0
                const bool alt = rng_next(r) % 4 == 3;
                return alt == c.alt && (rng_next(r) % 4 == 3) == c.inverted;
            },
            engine_.rng));
        // The generator is copied before the render so that the sweep can be rebuilt from the same
        // draws.
        const Rng before = engine_.rng;
        call(kMsgRender);
        const std::vector<uint32_t> f = test::frame_of(engine_);
        const bool hold = sweep_matches(f, before, true);
        ASSERT_NE(hold, sweep_matches(f, before, false)) << n;
        if (hold) holds.push_back(n);
    }
    // Eight renders from a fresh load must contain exactly two holds, four renders apart.
    ASSERT_EQ(holds.size(), 2u);
    EXPECT_EQ(holds[1] - holds[0], 4);
}

TEST_F(CreditsEffect, EachShowCountsItsOwnRenders) {
    // Three renders here bring this show's count to 3: its next render holds.
    for (int n = 0; n < 3; ++n) call(kMsgRender);
    test::LoadedShow other;
    ASSERT_EQ(other.load(pack_->path, {"quild_credits"}), "");
    // The second show gets its own state block, while this fixture's block_ stays with show_.
    std::vector<uint8_t> block = test::reset_block(engine_, other.effect(), input_);
    auto holds = [&](EffectInstance& effect, std::vector<uint8_t>& on) {
        EXPECT_TRUE(test::seed_for([](Rng r) { return rng_next(r), rng_next(r) % 12 + 250 != 256; },
                                   engine_.rng));
        const Rng before = engine_.rng;
        test::call_effect(engine_, effect, on, input_, kMsgRender);
        return sweep_matches(test::frame_of(engine_), before, true);
    };
    // The other show renders first, so this show's next render holds only when each show's count
    // ignores the other's renders.
    EXPECT_FALSE(holds(other.effect(), block)) << "the other show starts its count at 0";
    EXPECT_TRUE(holds(show_.effect(), block_));
}

TEST_F(CreditsEffect, NamesRollUpAndJumpToRandomRows) {
    // Rows of column `x` that show `marker`.
    auto marker_rows = [&](int32_t x, uint8_t marker) {
        std::vector<int32_t> rows;
        for (int32_t y = 0; y < 480; ++y)
            if (engine_.frame_buffer[size_t(y) * 640 + x] == grey(marker)) rows.push_back(y);
        return rows;
    };
    // The marker's rows when a name is drawn at -y and 480 - y.
    auto drawn_rows = [](int32_t y) {
        // A name covers 8 rows and is drawn twice, 480 rows apart; y = 100 gives rows 380 to 387
        // only, and y = 476 gives rows 4 to 11.
        std::vector<int32_t> rows;
        for (int32_t top : {-y, 480 - y})
            for (int32_t r = top; r < top + 8; ++r)
                if (r >= 0 && r < 480) rows.push_back(r);
        return rows;
    };
    struct Case {
        int32_t roll_a, roll_b;
        bool jump_a, jump_b;
    } cases[] = {{100, 0, false, false},
                 {0, 476, false, false},
                 {960, 1200, true, true},
                 {5, 5, true, false},
                 {1000, 3, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roll_a << " " << c.roll_b);
        state() = CreditsBlock{c.roll_a, c.roll_b};
        ASSERT_TRUE(test::seed_for(
            [&](Rng r) {
                // The first four draws belong to the sweep; then comes A's jump draw (% 4 > 1
                // means a jump), a row draw only when A jumps, then B's jump draw.
                for (int i = 0; i < 4; ++i) rng_next(r);
                if ((rng_next(r) % 4 > 1) != c.jump_a) return false;
                if (c.jump_a) rng_next(r);
                return (rng_next(r) % 4 > 1) == c.jump_b;
            },
            engine_.rng));
        // The probe replays those draws: after the five skipped, a jumping name takes its row from
        // the next draw % 480, and any other name stays at its roll; a roll of 1000 puts both
        // copies, at -1000 and -520, off screen.
        Rng probe = engine_.rng;
        for (int i = 0; i < 5; ++i) rng_next(probe);
        const int32_t ya = c.jump_a ? rng_next(probe) % 480 : c.roll_a;
        rng_next(probe);
        const int32_t yb = c.jump_b ? rng_next(probe) % 480 : c.roll_b;
        call(kMsgRender);
        EXPECT_EQ(marker_rows(3, test::kMarkerA), drawn_rows(ya));
        EXPECT_EQ(marker_rows(11, test::kMarkerB), drawn_rows(yb));
    }
}

TEST_F(CreditsEffect, AdvanceRollsTheNamesByTicks) {
    call(kMsgAdvance, 0);
    EXPECT_EQ(state().roll_a, 0);
    EXPECT_EQ(state().roll_b, 0);
    // Each tick moves roll_a by 1 and roll_b by 2, so two advances of 255 give 510 and 1020;
    // kMsgReset returns both to 0.
    call(kMsgAdvance, 255);
    call(kMsgAdvance, 255);
    EXPECT_EQ(state().roll_a, 510);
    EXPECT_EQ(state().roll_b, 1020);
    call(kMsgReset);
    EXPECT_EQ(state().roll_a, 0);
    EXPECT_EQ(state().roll_b, 0);
}

TEST_F(CreditsEffect, WrongSizedPicturesAreLoadFailures) {
    // Each case breaks one member: ORVANE.TGA must be exactly 640 x 480, PELTO.TGA at most 640
    // wide, and BRIMWHISTLE.TGA grey.
    struct Case {
        size_t index;
        PackMember member;
        const char* error;
    } cases[] = {
        {0, test::tga_member("QUILD\\CREDITS\\ORVANE.TGA", test::grey_blocks(640, 479, 1, 1)),
         "QUILD\\CREDITS\\ORVANE.TGA: expected a grey image of 640 x 480, got grey 640 x 479"},
        {1, test::tga_member("QUILD\\CREDITS\\PELTO.TGA", test::grey_blocks(641, 10, 1, 1)),
         "QUILD\\CREDITS\\PELTO.TGA: expected a grey image of at most 640 x any, got grey 641 x "
         "10"},
        {3, test::tga_member("QUILD\\CREDITS\\BRIMWHISTLE.TGA", test::colour_blocks(640, 480, 0)),
         "QUILD\\CREDITS\\BRIMWHISTLE.TGA: expected a grey image of 640 x 480, got colour 640 x "
         "480"},
    };
    for (const Case& c : cases) {
        std::vector<PackMember> members = test::credits_members();
        // Only one member of the valid set is replaced, so the load fails with that member's
        // message alone.
        members[c.index] = c.member;
        TempPack bad(members);
        EXPECT_EQ(test::load_effect_from("quild_credits", bad.path), c.error);
    }
}

}  // namespace
}  // namespace quild
