// The headrot effect on a generated pack: frames against a reference built
// from the decoded members (slit-scan, background columns, key pass, bands,
// fade), the per-message state steps, key Q, and wrong-sized members.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/effect_call_fixture.h"
#include "effects/rot_tower_headrot_fface_pack.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

// The effect's state block, compared byte for byte with memcmp: the column of the shift map in use
// (0 to 479), a step counter added to every shift, the eight background column offsets (one per
// 80-pixel band), and the fade level, which is 0 while the fade is off.
struct HeadrotBlock {
    int32_t shift_phase, step_count;
    int32_t column_offset[8];
    int32_t fade_level;
};

class HeadrotEffect : public test::EffectCallFixture<HeadrotBlock> {
  protected:
    static void SetUpTestSuite() {
        pack_ = new TempPack(test::headrot_members());
        load_error_ = show_.load(pack_->path, {"quild_headrot"});
        head_ = test::reference_image(pack_->path, "quild\\headrot\\headrot.jpg");
        shifts_ = test::reference_image(pack_->path, "quild\\headrot\\shifts.jpg");
        back_ = test::reference_image(pack_->path, "quild\\headrot\\back.jpg");
        cover_ = test::reference_image(pack_->path, "quild\\headrot\\cover.jpg");
        fade_ = test::reference_image(pack_->path, "quild\\headrot\\fade.jpg");
    }
    static void TearDownTestSuite() { delete pack_; }

    // The head picture of row a: the frame chosen by the shift map (used 0-63).
    static const uint8_t* head_row(const HeadrotBlock& s, int32_t a) {
        // The shift map is 480 wide, so shift_phase picks its column; grey over 4 gives 0 to 63.
        const int32_t shift = shifts_.grey[size_t(a) * 480 + s.shift_phase] / 4;
        // headrot.jpg stacks 29 frames of 496 rows; the sum is cut to 8 bits before the modulo, so
        // step 200 with shift 63 gives 263 % 256 = 7, which is frame 7.
        const int32_t frame = (shift + s.step_count) % 256 % 29;
        return head_.grey.data() + (size_t(frame) * 496 + a) * 640;
    }

    // The frame the effect should draw for `s`, drawing from a copy of `rng`.
    static std::vector<uint32_t> reference(const HeadrotBlock& s, Rng rng) {
        std::vector<uint32_t> f(kFramePixels);
        // Each 80-pixel band scrolls the background by its own offset, so offset 671 at row 479
        // reads background row 1150.
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                f[size_t(y) * 640 + x] =
                    grey(back_.grey[size_t(s.column_offset[x / 80] + y) * 640 + x]);
        // The threshold (100 to 149) and the cover row (0 to 447) are the first two draws,
        // followed by one draw per band; this order must match the effect's.
        const int32_t thr = rng_next(rng) % 50 + 100;
        const int32_t r = rng_next(rng) % 448;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                uint32_t& p = f[size_t(y) * 640 + x];
                const int32_t h = head_row(s, y)[x];
                // Heads above the threshold turn white, and dark heads (below 64) keep only the
                // low five bits of each channel; the middle range, from 121 up to the threshold,
                // shows the mirrored cover picture instead.
                if (h > thr) p = 0xFFFFFF;
                if (h < 64) p &= 0x1F1F1F;
                if (h > 120 && h <= thr)
                    p = grey(cover_.grey[size_t(r + 32) * 640 + (639 - x) * 32]);
            }
        for (int32_t band = 0; band < 2; ++band) {
            // Two bands of head rows, 64 and then 32 tall, start between rows 64 and 213; the
            // first band keeps the top two bits of grey and the second the top three.
            const int32_t top = rng_next(rng) % 150 + 64;
            for (int32_t y = top; y < top + (band ? 32 : 64); ++y)
                for (int32_t x = 0; x < 640; ++x)
                    f[size_t(y) * 640 + x] = grey(head_row(s, y)[x] & (band ? 0xE0 : 0xC0));
        }
        // Level 0 means no fade; level 1 already blacks out pixels whose fade grey is 0.
        for (size_t i = 0; i < kFramePixels; ++i)
            if (s.fade_level != 0 && fade_.grey[i] < s.fade_level) f[i] = 0;
        return f;
    }

    static inline TempPack* pack_ = nullptr;
    static inline Image head_, shifts_, back_, cover_, fade_;
};

TEST_F(HeadrotEffect, FrameMatchesTheReference) {
    struct Case {
        HeadrotBlock state;
        uint32_t seed;
    } cases[] = {
        {state(), 5},
        {{479, 200, {0, 671, 300, 12, 599, 640, 1, 333}, 0}, 17},  // frame index wraps on 8 bits
        {{17, 255, {5, 6, 7, 8, 9, 10, 11, 12}, 1}, 23},           // fade starts at value 0
        {{240, 1000, {100, 200, 300, 400, 500, 600, 650, 0}, 120}, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        state() = c.state;
        engine_.rng = Rng{c.seed};
        // reference gets a copy of the rng before the effect draws from it.
        const std::vector<uint32_t> expect = reference(c.state, engine_.rng);
        call(kMsgRender);
        ASSERT_EQ(std::memcmp(engine_.frame_buffer.data(), expect.data(), kFramePixels * 4), 0);
    }
}

TEST_F(HeadrotEffect, ResetAndAdvanceDrawInColumnOrder) {
    engine_.rng = Rng{321};
    Rng probe = engine_.rng;
    // Reset draws the eight column offsets in column order, each below 672, and zeroes the other
    // fields.
    call(kMsgReset);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(state().column_offset[i], rng_next(probe) % 672);
    EXPECT_EQ(state().shift_phase | state().step_count | state().fade_level, 0);

    state().shift_phase = 478;
    state().column_offset[2] = 670;
    // Each advance message moves one step whatever its tick count, as ticks 0 and 9 both show.
    for (uint8_t ticks : {0, 9}) {
        const HeadrotBlock before = state();
        call(kMsgAdvance, ticks);
        // Each column offset moves by 16, 32 or 48 depending on its column, plus a random 0 to 7,
        // and wraps at 672.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(state().column_offset[i],
                      (before.column_offset[i] + rng_next(probe) % 8 + 16 * (i % 3 + 1)) % 672);
        EXPECT_EQ(state().shift_phase, (before.shift_phase + 1) % 480) << "one step per message";
        EXPECT_EQ(state().step_count, before.step_count + 1);
        EXPECT_EQ(state().fade_level, 0);
    }
    EXPECT_EQ(state().shift_phase, 0) << "479 wraps to 0";
    // The engine's rng ends where the probe does, so the effect made exactly these draws and no
    // more.
    EXPECT_EQ(engine_.rng.state, probe.state);
}

TEST_F(HeadrotEffect, KeyQStartsOrRestartsTheFade) {
    struct Step {
        uint8_t kind;
        char key;
        uint8_t advances;
        int32_t level;
    } steps[] = {{kInputKeyDown, 'W', 1, 0}, {kInputKeyUp, 'Q', 1, 0},
                 {kInputKeyDown, 'Q', 0, 1}, {kInputMouse, 'Q', 2, 33},
                 {kInputKeyDown, 'Q', 0, 1}, {kInputKeyDown, 'Q', 16, 257}};
    // Only a Q key-down starts the fade, at 1, and each advance then adds 16, so two advances give
    // 33 and sixteen give 257 with no cap; a W key-down or a Q key-up does nothing, and a later
    // mouse input leaves the fade running.
    for (const Step& s : steps) {
        input_.kind = s.kind;
        input_.key = s.key;
        call(kMsgInput);
        for (int n = 0; n < s.advances; ++n) call(kMsgAdvance);
        EXPECT_EQ(state().fade_level, s.level);
    }
    const std::vector<uint8_t> kept = block_;
    // Message 6 leaves the whole block untouched.
    call(6);
    EXPECT_EQ(block_, kept) << "messages above 4 do nothing";
}

TEST_F(HeadrotEffect, WrongSizedMembersFailClearlyAndDrawBlack) {
    struct Case {
        PackMember member;
        const char* error;
    } cases[] = {
        {test::jpeg_member("QUILD\\HEADROT\\HEADROT.JPG", test::grey_blocks(640, 14000, 1, 1)),
         "QUILD\\HEADROT\\HEADROT.JPG: expected a grey image of 640 x 14384, got grey 640 x "
         "14000"},
        {test::jpeg_member("QUILD\\HEADROT\\COVER.JPG", test::grey_blocks(640, 500, 1, 1)),
         "QUILD\\HEADROT\\COVER.JPG: expected a grey image of 640 x at least 543, got grey 640 x "
         "500"},
        {test::jpeg_member("QUILD\\HEADROT\\SHIFTS.JPG", test::grey_blocks(640, 480, 1, 1)),
         "QUILD\\HEADROT\\SHIFTS.JPG: expected a grey image of 480 x 480, got grey 640 x 480"},
    };
    for (const Case& c : cases) {
        std::vector<PackMember> members = test::headrot_members();
        for (PackMember& m : members)
            if (m.name == c.member.name) m = c.member;
        TempPack bad(members);
        EXPECT_EQ(show_.load(bad.path, {"quild_headrot"}), c.error);
        // The frame is filled white first so that drawing nothing is not mistaken for black.
        std::fill(engine_.frame_buffer.begin(), engine_.frame_buffer.end(), 0x00FFFFFFu);
        call(kMsgRender);
        EXPECT_EQ(engine_.frame_buffer, std::vector<uint32_t>(kFramePixels, 0));
    }
    // Loading the good pack again must succeed and refill the shared cache.
    EXPECT_EQ(show_.load(pack_->path, {"quild_headrot"}), "");
    EXPECT_EQ(show_.picture("quild\\headrot\\cover.jpg").grey, cover_.grey)
        << "in the cache, for other effects";
}

}  // namespace
}  // namespace quild
