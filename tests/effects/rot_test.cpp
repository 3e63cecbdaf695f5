// The rot effect on a generated pack: the rolling window through the index
// map, inverted bands and noise strips against a reference built from the
// decoded members, the window's motion, and rejection of wrong-sized members.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/effect_call_fixture.h"
#include "effects/rot_tower_headrot_fface_pack.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

// Effect state: the window's start row in the 9640-row strip cycle, and a phase that sets the
// noise level.
struct RotBlock {
    int32_t scroll_row;
    float phase;
};

class RotEffect : public test::EffectCallFixture<RotBlock> {
  protected:
    static void SetUpTestSuite() {
        std::vector<PackMember> members = test::rot_members();
        // The wave member joins the pack because SetUp also loads the "quild" group.
        members.push_back(test::wave_member());
        pack_ = new TempPack(members);
        strip_ = test::reference_image(pack_->path, "quild\\rot\\rot_.jpg");
        map_x_ = test::reference_image(pack_->path, "quild\\rot\\map_x__.jpg");
        map_y_ = test::reference_image(pack_->path, "quild\\rot\\map_y_.jpg");
        noise_ = test::reference_image(pack_->path, "quild\\rot\\rotnoise.tga");
    }
    static void TearDownTestSuite() { delete pack_; }

    void SetUp() override {
        // Loaded per test, since the wrong-size test replaces the load with failing packs.
        load_error_ = show_.load(pack_->path, {"quild", "quild_rot"});
        EffectCallFixture::SetUp();
    }

    // Strip row R of the packed animation: frame R / 241 (rows 9640 on repeat
    // the first frames), whose row 0 is black.
    static uint8_t strip_at(int32_t row, int32_t x) {
        const int32_t r = row % 9640;
        const int32_t frame = r / 241, line = r % 241;
        return line == 0 ? 0 : strip_.grey[size_t(frame * 256 + line) * 320 + x];
    }

    // The frame the effect should draw for `s`, drawing from a copy of `rng`.
    static std::vector<uint32_t> reference(const RotBlock& s, Rng rng) {
        std::vector<uint32_t> f(kFramePixels);
        for (size_t i = 0; i < kFramePixels; ++i) {
            // Map greys scale to window coordinates: 255 gives row 239 and column 319, 128 gives
            // row 119 and column 160.
            const int32_t row = map_y_.grey[i] * 239 / 255, col = map_x_.grey[i] * 319 / 255;
            f[i] = grey(strip_at(s.scroll_row + row, col));
        }
        // Level spans 120 to 360: 240 at phase 0, 120 at -π/2, 360 at π/2.
        const double level = (std::sin(double(s.phase)) + 2.0) * 120.0;
        // Inverted bands: each width is drawn mod the remaining budget n, which shrinks until it
        // is 1 or less; a width of 0 leaves n unchanged and draws again, and x is drawn so the
        // band stays inside 640 columns.
        for (int32_t n = int32_t(level); n > 1;) {
            const int32_t w = rng_next(rng) % n;
            n -= w;
            const int32_t x = rng_next(rng) % (640 - w);
            for (int32_t y = 0; y < 480; ++y)
                for (int32_t c = x; c < x + w; ++c) f[size_t(y) * 640 + c] ^= 0xFFFFFFu;
        }
        // One chance per 8-column slot, taken when the level beats a draw mod 480; it copies 1-8
        // noise columns from a random source column, skipping zero (transparent) bytes.
        for (int32_t slot = 0; slot < 640; slot += 8) {
            if (!(level > rng_next(rng) % 480)) continue;
            const int32_t sx = rng_next(rng) % 632, w = rng_next(rng) % 8 + 1;
            for (int32_t y = 0; y < 480; ++y)
                for (int32_t c = 0; c < w; ++c) {
                    const uint8_t v = noise_.grey[size_t(y) * 640 + sx + c];
                    if (v != 0) f[size_t(y) * 640 + slot + c] = grey(v);
                }
        }
        return f;
    }

    static inline TempPack* pack_ = nullptr;
    static inline Image strip_, map_x_, map_y_, noise_;
};

TEST_F(RotEffect, FrameMatchesTheReference) {
    const float half_pi = 1.5707964f;
    struct Case {
        RotBlock state;
        uint32_t seed;
    } cases[] = {
        {{160, 0.0f}, 1},
        {{9500, -half_pi}, 77},    // the window runs into the repeated rows; fewest strips
        {{9639, half_pi}, 4242},   // the last start row; most bands and strips
        {{241 * 7 - 5, 3.0f}, 9},  // a black frame row crosses the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state.scroll_row);
        state() = c.state;
        // Reference draws from a copy of this state, so it consumes the same sequence in the same
        // order as the render.
        engine_.rng = Rng{c.seed};
        const std::vector<uint32_t> expect = reference(c.state, engine_.rng);
        call(kMsgRender);
        // Four bytes per pixel; any drift in draw order fails the byte comparison.
        ASSERT_EQ(std::memcmp(engine_.frame_buffer.data(), expect.data(), kFramePixels * 4), 0);
        // Expects the scratch's first byte to be the strip value at the window's first row, column
        // 0.
        EXPECT_EQ(engine_.grey_scratch[0], strip_at(c.state.scroll_row, 0));
    }
}

TEST_F(RotEffect, AdvanceMovesTheWindowEvenWithoutTicks) {
    struct Case {
        int32_t scroll_row;
        float phase;
        uint8_t ticks;
        int32_t scroll_after;
    } cases[] = {
        {160, 0.0f, 0, 520},   // 3 x 120 rows
        {160, 0.0f, 1, 521},   // sin(0.01) adds 1.2 rows
        {9500, 0.0f, 0, 220},  // wraps at 9640
        {0, 3.0f, 2, 374},     // sin(3.02) = 0.1213: 374.56 rows, truncated
    };
    for (const Case& c : cases) {
        state() = RotBlock{c.scroll_row, c.phase};
        call(kMsgAdvance, c.ticks);
        float phase = c.phase;
        // Phase is built by the same per-tick float additions so exact equality holds; 3.0f +
        // 0.01f + 0.01f need not equal 3.02f.
        for (int n = 0; n < c.ticks; ++n) phase += 0.01f;
        EXPECT_EQ(state().phase, phase);
        EXPECT_EQ(state().scroll_row, c.scroll_after) << c.scroll_row << " " << int(c.ticks);
    }
}

TEST_F(RotEffect, ResetInputAndReport) {
    state() = RotBlock{7, 2.5f};
    input_.kind = kInputKeyDown;
    input_.key = 'Q';
    call(kMsgInput);
    // Input leaves the state untouched, here a non-reset block of 7 and 2.5.
    EXPECT_EQ(state().scroll_row, 7) << "input is ignored";
    call(kMsgReset);
    EXPECT_EQ(state().scroll_row, 160);
    EXPECT_EQ(state().phase, 0.0f);
    // Messages 5 and 255 lie outside the handled ones and leave the reset state as it is.
    for (uint8_t m : {5, 255}) {
        call(m);
        EXPECT_EQ(state().scroll_row, 160) << int(m);
        EXPECT_EQ(state().phase, 0.0f) << int(m);
    }
}

TEST_F(RotEffect, WrongSizedMembersFailClearlyAndDrawBlack) {
    struct Case {
        PackMember member;
        const char* error;
    } cases[] = {
        {test::jpeg_member("QUILD\\ROT\\ROT_.JPG", test::grey_blocks(320, 10000, 1, 1)),
         "QUILD\\ROT\\ROT_.JPG: expected a grey image of 320 x 10240, got grey 320 x 10000"},
        {test::jpeg_member("QUILD\\ROT\\MAP_Y_.JPG", test::reddish_photo(0x00800000u)),
         "QUILD\\ROT\\MAP_Y_.JPG: expected a grey image of 640 x 480, got colour 640 x 480"},
        {test::tga_member("QUILD\\ROT\\ROTNOISE.TGA", test::grey_blocks(320, 480, 1, 1)),
         "QUILD\\ROT\\ROTNOISE.TGA: expected a grey image of at least 640 x 480, got grey 320 x "
         "480"},
    };
    for (const Case& c : cases) {
        std::vector<PackMember> members = test::rot_members();
        for (PackMember& m : members)
            if (m.name == c.member.name) m = c.member;
        TempPack bad(members);
        EXPECT_EQ(show_.load(bad.path, {"quild_rot"}), c.error);
        // White fill, so a render that drew nothing would fail the black checks.
        std::fill(engine_.frame_buffer.begin(), engine_.frame_buffer.end(), 0x00FFFFFFu);
        call(kMsgRender);
        EXPECT_EQ(engine_.frame_buffer[0], 0u) << "draws black, reads nothing";
        EXPECT_EQ(engine_.frame_buffer[kFramePixels - 1], 0u);
    }
    // Restores the good pack for later tests in the suite.
    EXPECT_EQ(show_.load(pack_->path, {"quild_rot"}), "");
}

}  // namespace
}  // namespace quild
