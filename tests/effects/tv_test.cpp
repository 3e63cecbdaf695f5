// The tv effect's frame logic on a generated pack: opening noise, black and
// snow frames, the clean threshold, logos, mask, wipe bands and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "effects/effect_pack.h"
#include "effects/effects.h"
#include "show/engine.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

using test::TvBlock;

// Suite-wide statics hold the generated pack, the load result, the shared show and reference
// images read from the pack; SetUp gives each test a fresh engine, input record and state block.
class TvEffect : public ::testing::Test {
  protected:
    // The pack is built and loaded once for the whole suite. The maps, textures and fade used for
    // expected pixels are read from the pack path through the test support rather than from show_.
    static void SetUpTestSuite() {
        pack_ = new TempPack(test::tv_members());
        // A load failure is only recorded here; SetUp asserts it is empty, so every test reports
        // it instead of the suite setup stopping.
        load_into_effect(pack_->path, &load_error_);
        map_ = test::reference_image(pack_->path, "quild\\tv\\3dmap2.jpg");
        mask_map_ = test::reference_image(pack_->path, "quild\\tv\\3dmap3_.jpg");
        texture_ = test::reference_image(pack_->path, "quild\\tv\\3dmap_txt.jpg");
        mask_texture_ = test::reference_image(pack_->path, "quild\\tv\\3dmap_txt_.jpg");
        fade_ = test::reference_image(pack_->path, "quild\\face\\fade2.jpg");
    }
    static void TearDownTestSuite() { delete pack_; }

    // Loads the effect's images from `path`; `error` gets the first load failure.
    static void load_into_effect(const std::string& path, std::string* error) {
        *error = show_.load(path, {"quild_tv"});
    }

    void SetUp() override {
        ASSERT_EQ(load_error_, "");
        allocate_frames(engine_);
        // state() reinterprets the block as a TvBlock, so the declared size must match exactly
        // before any field is touched.
        ASSERT_EQ(show_.effect().entry()->state_size, int32_t(sizeof(TvBlock)));
        block_ = test::reset_block(engine_, show_.effect(), input_);
    }

    void call(uint8_t message, uint8_t ticks = 0) {
        test::call_effect(engine_, show_.effect(), block_, input_, message, ticks);
    }
    TvBlock& state() { return *reinterpret_cast<TvBlock*>(block_.data()); }
    // Copies only the first kFramePixels entries, so the result survives later renders and
    // compares as a plain vector.
    std::vector<uint32_t> render() {
        call(kMsgRender);
        return std::vector<uint32_t>(engine_.frame_buffer.begin(),
                                     engine_.frame_buffer.begin() + kFramePixels);
    }
    // A state after the opening frame, with given chance and history.
    void set_state(float chance, int32_t last_clean, int32_t wipe = 512, int32_t logo_up = 0) {
        // The wipe default of 512 is at or above 320, where the wipe test shows no face band.
        // Frames built from this state therefore show no face unless a test passes a lower wipe.
        state() = TvBlock{0, last_clean, wipe, chance, logo_up, 0};
    }
    // Seeds the shared generator so that its next draws satisfy `want`.
    void choose_draws(const std::function<bool(Rng)>& want) {
        // Each seed is tried on a by-value copy, so probing leaves engine_.rng untouched. The
        // first seed below 1,000,000 that passes is installed and the search stops.
        for (uint32_t seed = 1; seed < 1000000; ++seed)
            if (want(Rng{seed})) {
                engine_.rng = Rng{seed};
                return;
            }
        FAIL() << "no seed gives the wanted draws";
    }
    // Advances r by n draws and returns only the last. Calls on the same generator chain, so
    // draw(r, 1) followed by draw(r, 2) returns the first draw and then the third.
    static int32_t draw(Rng& r, int n) {
        int32_t v = 0;
        for (int i = 0; i < n; ++i) v = rng_next(r);
        return v;
    }
    // Frame pixel at (x, y) is the snow strip's pixel at (x, y + row).
    static bool snow_at(const std::vector<uint32_t>& f, int32_t row, int32_t x, int32_t y) {
        const Image& snow = show_.picture("quild\\tv\\tvnoise.jpg");
        // row comes from a draw mod 1440 and y reaches 479, so the strip is read up to row 1918
        // and must be at least 1919 rows tall.
        return f[size_t(y) * 640 + x] == grey(snow.grey[size_t(y + row) * 640 + x]);
    }
    static bool is_snow(const std::vector<uint32_t>& f, int32_t row) {
        // Stops at the first mismatch; a frame counts as snow only when all 640 x 480 pixels match
        // the strip at that offset.
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                if (!snow_at(f, row, x, y)) return false;
        return true;
    }
    static uint32_t lookup(const Image& map, const Image& tex, size_t i, uint8_t d) {
        // The map holds two 640 x 480 planes back to back: the first gives the texel column u and
        // the second the row v, each shifted by d with 8-bit wraparound. For example, a map byte
        // of 250 with d 10 gives 4. The texture is read at 256 texels per row.
        const uint8_t u = uint8_t(map.grey[i] + d), v = uint8_t(map.grey[kFramePixels + i] + d);
        return grey(tex.grey[size_t(v) * 256 + u]);
    }

    // Inline statics are shared by every test in the suite; only engine_, input_ and block_ are
    // rebuilt per test.
    static inline TempPack* pack_ = nullptr;
    static inline std::string load_error_;
    static inline test::LoadedShow show_;
    static inline Image map_, mask_map_, texture_, mask_texture_, fade_;
    Engine engine_;
    InputRecord input_;
    std::vector<uint8_t> block_;
};

TEST_F(TvEffect, FirstRenderIsNoiseWhateverTheChance) {
    input_.kind = kInputKeyDown;
    input_.key = 'Q';
    // Key Q before the first render raises clean_chance to 100, yet the opening frame must still
    // be snow.
    call(kMsgInput);
    ASSERT_EQ(state().clean_chance, 100.0f);
    Rng expect = engine_.rng;
    // The opening frame takes its snow offset from the first draw mod 1440, and the render must
    // consume that single draw and no more.
    const int32_t row = rng_next(expect) % 1440;
    EXPECT_TRUE(is_snow(render(), row));
    EXPECT_EQ(engine_.rng.state, expect.state) << "exactly one draw";
    EXPECT_EQ(state().first_frame, 0);
    EXPECT_EQ(state().last_clean, 0);
}

TEST_F(TvEffect, NoisyFrameIsBlackAfterNoiseAndSnowAfterClean) {
    // Both histories use a chance of 0, so only last_clean decides between black and snow.
    for (int32_t last_clean : {0, 1}) {
        SCOPED_TRACE(last_clean);
        set_state(0.0f, last_clean);
        // A first draw that is not 0 mod 100 keeps the frame noisy at chance 0; a third draw that
        // is not 0 mod 5 keeps any logo off.
        choose_draws([](Rng r) { return draw(r, 1) % 100 != 0 && draw(r, 2) % 5 != 0; });
        // probe replays the installed generator; its second draw is the snow offset the render
        // should use.
        Rng probe = engine_.rng;
        const std::vector<uint32_t> f = render();
        if (last_clean) {
            EXPECT_TRUE(is_snow(f, draw(probe, 2) % 1440));
        } else {
            EXPECT_EQ(f, std::vector<uint32_t>(kFramePixels, 0));
        }
        // A noisy frame clears last_clean either way, so a following noisy frame would be black.
        EXPECT_EQ(state().last_clean, 0);
    }
}

TEST_F(TvEffect, LogosAreCentredByThePlainLogo) {
    const int32_t x0 = (640 - test::kLogoW) / 2, y0 = (480 - test::kLogoH) / 2;
    // Each case gives the starting logo_up and whether the third draw is 0 mod 5. A held logo
    // without a hit shows only the variant in grey(60) and drops logo_up to 0. A hit shows
    // grey(230) over both areas and sets logo_up to 1. Neither leaves snow.
    struct Case {
        int32_t logo_up;
        bool fifth_draw_hits;
        uint32_t plain_area, variant_area;  // 0 means snow
        int32_t logo_up_after;
    } cases[] = {
        {1, false, 0, grey(60), 0},
        {1, true, grey(230), grey(230), 1},
        {0, true, grey(230), grey(230), 1},
        {0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Labels the cases 2, 3, 1 and 0 from logo_up and the hit flag.
        SCOPED_TRACE(c.logo_up * 2 + c.fifth_draw_hits);
        set_state(0.0f, 1, 512, c.logo_up);
        choose_draws([&](Rng r) {
            return draw(r, 1) % 100 != 0 && (draw(r, 2) % 5 == 0) == c.fifth_draw_hits;
        });
        Rng probe = engine_.rng;
        const int32_t row = draw(probe, 2) % 1440;
        const std::vector<uint32_t> f = render();
        // Inside the variant's 100 x 50 and inside the plain logo only.
        const uint32_t v = f[size_t(y0 + 20) * 640 + x0 + 20];
        const uint32_t p = f[size_t(y0 + 70) * 640 + x0 + 150];
        EXPECT_TRUE(c.variant_area ? v == c.variant_area : snow_at(f, row, x0 + 20, y0 + 20));
        EXPECT_TRUE(c.plain_area ? p == c.plain_area : snow_at(f, row, x0 + 150, y0 + 70));
        EXPECT_TRUE(snow_at(f, row, x0 + 1, y0 + 1)) << "key 127 leaves the snow";
        // A point far from the centre is snow in every case.
        EXPECT_TRUE(snow_at(f, row, 10, 10));
        EXPECT_EQ(state().logo_up, c.logo_up_after);
    }
}

TEST_F(TvEffect, DrawOfZeroAtZeroChanceIsCleanAndMasked) {
    set_state(0.0f, 0);
    // A first draw of 0 mod 100 makes the frame clean even at chance 0.
    choose_draws([](Rng r) { return rng_next(r) % 100 == 0; });
    const std::vector<uint32_t> f = render();
    EXPECT_EQ(state().last_clean, 1);
    size_t masked = 0;
    for (size_t i = 0; i < kFramePixels; ++i) {
        // With tick_count 0 the scroll offset d is 0. scratch[0] must hold the mask texture looked
        // up through the mask map, and the frame shows the main texture only where that mask is
        // non-zero.
        const uint32_t mask = lookup(mask_map_, mask_texture_, i, 0);
        ASSERT_EQ(engine_.scratch[0][i], mask) << i;
        ASSERT_EQ(f[i], mask == 0 ? 0u : lookup(map_, texture_, i, 0)) << i;
        masked += mask == 0;
    }
    // The mask must contain both zero and non-zero pixels, so both branches of the masking are
    // exercised.
    EXPECT_GT(masked, 0u);
    EXPECT_LT(masked, kFramePixels);
}

TEST_F(TvEffect, WipeRevealsTheFaceInABandBelowItsLowByte) {
    const Image& face = show_.picture("quild\\face\\face.jpg");
    // The band's upper end is the wipe's low byte and its lower end lies 90 below it; for example,
    // 300 gives 44 and -46. From 320 upwards the band is empty. Pixels are tested on the fade
    // image's grey value, and at wipe 0 only fade values of exactly 0 fall in.
    struct Case {
        int32_t wipe;
        int32_t low, high;  // band low < c <= high; empty when low >= high
    } cases[] = {{0, -90, 0},    {100, 10, 100}, {300, -46, 44},
                 {319, -27, 63}, {320, 0, 0},    {512, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wipe);
        set_state(99.5f, 0, c.wipe);  // every draw is clean, no flashes
        const std::vector<uint32_t> f = render();
        size_t shown = 0;
        for (size_t i = 0; i < kFramePixels; ++i) {
            const int32_t v = fade_.grey[i];
            const bool in_band = v > c.low && v <= c.high;
            // Band pixels must equal the face colour and all others must differ from it, so both
            // directions are checked.
            ASSERT_EQ(f[i] == face.colour[i], in_band) << i;
            shown += in_band;
        }
        // Each non-empty band must reveal at least one pixel, so the fade image must contain
        // values in each of these ranges.
        EXPECT_EQ(shown > 0, c.high > c.low);
    }
}

TEST_F(TvEffect, KeyQAfterFullChanceFlashesSnowAndLogo) {
    set_state(100.0f, 0);
    // The second draw must be 0 mod 16 and the fourth even; the third, read on probe, gives the
    // snow offset.
    choose_draws([](Rng r) { return draw(r, 2) % 16 == 0 && draw(r, 2) % 2 == 0; });
    Rng probe = engine_.rng;
    const int32_t row = draw(probe, 3) % 1440;
    const std::vector<uint32_t> f = render();
    EXPECT_TRUE(snow_at(f, row, 5, 5));
    // The screen centre shows the logo in grey(230) while a corner stays snow, and the frame still
    // counts as clean.
    EXPECT_EQ(f[size_t(240) * 640 + 320], grey(230));
    EXPECT_EQ(state().last_clean, 1);
}

TEST_F(TvEffect, TextureScrollWrapsAt256Ticks) {
    auto frame_at = [&](int32_t ticks) {
        // Rebuilding the state each time leaves tick_count as the only difference between frames.
        set_state(99.5f, 0);
        state().tick_count = ticks;
        return render();
    };
    const std::vector<uint32_t> at0 = frame_at(0);
    const std::vector<uint32_t> at8 = frame_at(8);  // texture blocks are 8 texels wide
    EXPECT_NE(at8, at0);
    // 256 ticks bring the 8-bit scroll offset back to where it started.
    EXPECT_EQ(frame_at(256), at0);
    EXPECT_EQ(frame_at(256 + 8), at8);
}

TEST_F(TvEffect, AdvanceInputAndReport) {
    const TvBlock before = state();
    call(kMsgAdvance, 0);
    EXPECT_EQ(std::memcmp(&before, &state(), sizeof before), 0) << "0 ticks changes nothing";
    call(kMsgAdvance, 3);
    EXPECT_EQ(state().tick_count, 3);
    EXPECT_EQ(state().wipe, 542);
    EXPECT_NEAR(state().clean_chance, 0.048f, 1e-6);

    struct Key {
        uint8_t kind;
        char key;
        bool takes;
    } keys[] = {{kInputKeyUp, 'Q', false},
                {kInputKeyDown, 'W', false},
                {kInputMouse, 'Q', false},
                {kInputKeyDown, 'Q', true}};
    // Keys run in order on the same block, so each non-taking key must leave the values left by
    // the advance. Only the last one, key-down Q, sets wipe to 0 and chance to 100.
    for (const Key& k : keys) {
        input_.kind = k.kind;
        input_.key = k.key;
        call(kMsgInput);
        EXPECT_EQ(state().wipe, k.takes ? 0 : 542);
        EXPECT_EQ(state().clean_chance == 100.0f, k.takes);
    }
    // Messages other than 1-4 leave the block as it is.
    const std::vector<uint8_t> kept = block_;
    for (uint8_t m : {0, 5, 200}) {
        call(m);
        EXPECT_EQ(block_, kept) << int(m);
    }
}

TEST_F(TvEffect, WrongSizedImageIsALoadFailureAndNeverIndexed) {
    std::vector<PackMember> members = test::tv_members();
    // The 640 x 480 replacement is half the expected 640 x 960, which holds the two stacked map
    // planes.
    members[0] = test::jpeg_member("QUILD\\TV\\3DMAP2.JPG",
                                   test::make_grey(640, 480, [](int32_t, int32_t) { return 9; }));
    TempPack bad(members);
    std::string error;
    load_into_effect(bad.path, &error);
    EXPECT_EQ(error,
              "QUILD\\TV\\3DMAP2.JPG: expected a grey image of 640 x 960, got grey 640 x 480");
    set_state(99.5f, 0);
    // Filling the frame with white first means an all-black result proves the render wrote every
    // pixel.
    std::fill(engine_.frame_buffer.begin(), engine_.frame_buffer.end(), 0xFFFFFFFFu);
    EXPECT_EQ(render(), std::vector<uint32_t>(kFramePixels, 0)) << "draws black, reads nothing";

    load_into_effect(pack_->path, &error);  // restore for the other tests
    EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace quild
