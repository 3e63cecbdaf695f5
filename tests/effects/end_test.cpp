// The end effect on the images of "quild", "quild_wild", "quild_tower" and
// "quild_fface": the mirrored wave band, the darkening maps, the black-frame
// burst, the red tint, both sparkle passes (all against a reference built from
// the same draws), the keys and decay, and the checks of borrowed images.
#include <gtest/gtest.h>

#include "effects/effect_call_fixture.h"
#include "effects/rot_tower_headrot_fface_pack.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

struct EndBlock {
    int32_t red_level, blank_level, white_level, red_spark_level;
};

// The n-th next draw of a copy of the generator.
int32_t draw_nth(Rng r, int n) {
    // The generator is taken by value, so the caller's copy does not move; n of 0 returns 0
    // without a draw.
    int32_t v = 0;
    for (int i = 0; i < n; ++i) v = rng_next(r);
    return v;
}

// Wild's five pictures: colour 640 x 480 whose green channels differ.
Image wild_picture(int i) {
    // The green channel is (bx * (i + 1) + by * 7) mod 256 over 8 x 8 blocks, which the reference
    // reads as the darkening map; red is fixed at 0x40 and blue holds i. For example, picture 0 at
    // (8, 0) has green 1.
    return test::make_colour(640, 480, [=](int32_t x, int32_t y) {
        return 0x400000u | (uint32_t((x / 8 * (i + 1) + y / 8 * 7) % 256) << 8) | uint32_t(i);
    });
}

const char* const kWildMembers[5] = {"quild\\wild\\1.jpg", "quild\\wild\\2.jpg",
                                     "quild\\wild\\3.jpg", "quild\\wild\\4.jpg",
                                     "quild\\wild\\5.jpg"};

// The pictures come from the pack (wave, tower, fface) and, for wild's five,
// from the cache, where they are put as if the wild effect had read them.
class EndEffect : public test::EffectCallFixture<EndBlock> {
  protected:
    // The five pictures go into the cache before `add`, so the load finds them there. The pack is
    // held through a static pointer so it outlives each test, and it is deleted in
    // TearDownTestSuite.
    static void SetUpTestSuite() {
        pack_ = new TempPack(test::scene_members());
        show_.open(pack_->path);
        for (int i = 0; i < 5; ++i) {
            wild_[i] = wild_picture(i);
            show_.install(kWildMembers[i], wild_[i]);
        }
        load_error_ = show_.add({"quild_end"});
    }
    static void TearDownTestSuite() { delete pack_; }

    // Every test starts from a fresh load: the levels and the flash count 0.
    void SetUp() override {
        ASSERT_EQ(load_error_, "");
        // Reloading gives fresh per-show data, and the levels live there, not only in a deck's
        // block (see the reset tests). Without it, a test would inherit the levels and flash count
        // of the previous test; only then does the base SetUp reset the block.
        ASSERT_EQ(show_.reload(), "");
        EffectCallFixture::SetUp();
    }

    // The frame the effect should draw with `levels`, drawing from `rng` as the
    // effect does; `dim` says whether this red flash frame is the dim one.
    static std::vector<uint32_t> reference(const EndBlock& levels, Rng& rng, bool dim) {
        // The draws come in the effect's order: wave offset, the burst check (only when
        // blank_level is not 0), wave threshold, red tint (one draw on both the strong and dim
        // frame), map threshold, map choice, then two plus 480 draws for each sparkle pass that is
        // up. Callers compare the final generator state, so the count of draws must match too.
        std::vector<uint32_t> f(kFramePixels);
        const Image& wave = show_.picture("quild\\wave.jpg");
        const int32_t r = rng_next(rng) % 6500;
        // A black frame after two draws, and no other draw.
        if (levels.blank_level != 0 && rng_next(rng) % 240 > levels.blank_level) return f;
        const int32_t t = rng_next(rng) % 220;
        for (int32_t j = 0; j < 240; ++j)
            for (int32_t x = 0; x < 640; ++x) {
                // Wave rows 16 to 255, mirrored so row j and row 479 - j match; the column offset
                // r plus x reaches at most 6499 + 639.
                const uint8_t w = wave.grey[size_t(16 + j) * wave.width + r + x];
                f[size_t(j) * 640 + x] = f[size_t(479 - j) * 640 + x] = w < t ? grey(w) : 0xFFFFFFu;
            }
        uint32_t c = 0;
        // Strong tint: with red_level 128, (draw % 128 + 128) % 256 lies in 128 to 255. A dim
        // frame uses 64 but still spends the draw.
        if (levels.red_level != 0) c = dim ? 64 : (rng_next(rng) % levels.red_level + 128) % 256;
        if (levels.red_level != 0 && dim) rng_next(rng);
        const int32_t t2 = rng_next(rng) % 220 + 16;
        const int32_t d = rng_next(rng) % 6;
        for (size_t i = 0; i < kFramePixels; ++i) {
            // Choice 0 to 4 reads the green channel of a wild picture, and choice 5 reads the
            // tower's grey.
            const int32_t v = d < 5 ? (wild_[d].colour[i] >> 8) & 0xFF
                                    : show_.picture("quild\\tower\\rellg.jpg").grey[i];
            // A pixel under the threshold keeps only the bits of c in its red channel; with no red
            // level c is 0, so the pixel goes black.
            if (v < t2) f[i] &= c << 16;
        }
        if (levels.white_level != 0) {
            // One strip and a start row are drawn, then one threshold per row, (draw % level) * 2
            // mod 256. The white pass lights only even columns for the first strip and only odd
            // ones for the second, while reading the strip at the even columns.
            const bool first = rng_next(rng) % 2 == 1;
            const Image& strip = fface_strip(first ? 0 : 1);
            const int32_t start = rng_next(rng) % 1272;
            for (int32_t y = 0; y < 480; ++y) {
                const int32_t v = (rng_next(rng) % levels.white_level) * 2 % 256;
                for (int32_t k = 0; k < 320; ++k)
                    if (strip.grey[size_t(start + y) * 640 + 2 * k] > v)
                        f[size_t(y) * 640 + 2 * k + (first ? 0 : 1)] = 0xFFFFFFu;
            }
        }
        if (levels.red_spark_level != 0) {
            // The red sparkle pass draws its own strip and start row and covers every column.
            const Image& strip = fface_strip(rng_next(rng) % 2 == 1 ? 0 : 1);
            const int32_t start = rng_next(rng) % 1272;
            for (int32_t y = 0; y < 480; ++y) {
                const int32_t v = (rng_next(rng) % levels.red_spark_level) * 2 % 256;
                for (int32_t x = 0; x < 640; ++x)
                    if (strip.grey[size_t(start + y) * 640 + x] > v)
                        f[size_t(y) * 640 + x] = 0xFF0000u;
            }
        }
        return f;
    }

    static const Image& fface_strip(int i) {
        return show_.picture(i == 0 ? "quild\\fface\\fface1_.jpg" : "quild\\fface\\fface2_.jpg");
    }

    static inline TempPack* pack_ = nullptr;
    static inline Image wild_[5];
};

TEST_F(EndEffect, FramesFollowTheirDrawsForEveryMapAndLevel) {
    struct Case {
        EndBlock levels;
        int32_t map;  // the darkening map the seed chooses
    } cases[] = {
        {{0, 0, 0, 0}, 0},   {{0, 0, 0, 0}, 3},   {{0, 0, 0, 0}, 4},
        {{0, 0, 0, 0}, 5},   {{0, 128, 0, 0}, 1}, {{0, 1, 0, 0}, 2},
        {{0, 0, 128, 0}, 5}, {{0, 0, 0, 112}, 0}, {{0, 0, 16, 48}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "map " << c.map << " blank " << c.levels.blank_level);
        // The predicate replays the draws of a frame with red level 0 (offset, burst check, two
        // thresholds, then the map choice), so the seed it finds leads to c.map. Every case keeps
        // red_level 0, so no tint draw needs replaying.
        ASSERT_TRUE(test::seed_for(
            [&](Rng r) {
                rng_next(r);
                if (c.levels.blank_level != 0 && rng_next(r) % 240 > c.levels.blank_level)
                    return false;
                rng_next(r), rng_next(r);
                return rng_next(r) % 6 == c.map;
            },
            engine_.rng));
        state() = c.levels;
        Rng probe = engine_.rng;
        const std::vector<uint32_t> want = reference(c.levels, probe, false);
        call(kMsgRender);
        ASSERT_EQ(test::frame_of(engine_), want);
        // The generator must stand where the reference's copy stands, so the effect used the same
        // number of draws.
        EXPECT_EQ(engine_.rng.state, probe.state) << "same number of draws";
    }
}

TEST_F(EndEffect, BlackFrameBurstOnlyWhileTheLevelIsUp) {
    for (int32_t level : {128, 1}) {
        state() = EndBlock{0, level, 128, 128};
        // The seed makes the burst draw exceed the level, so the frame must be black. Filling the
        // buffer with 0x123456 first catches a render that leaves the frame untouched.
        ASSERT_TRUE(test::seed_for([&](Rng r) { return rng_next(r), rng_next(r) % 240 > level; },
                                   engine_.rng));
        Rng probe = engine_.rng;
        rng_next(probe), rng_next(probe);
        std::fill(engine_.frame_buffer.begin(), engine_.frame_buffer.end(), 0x123456u);
        call(kMsgRender);
        EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0u));
        EXPECT_EQ(engine_.rng.state, probe.state) << "the burst stops after two draws";
    }
    // Level 0 draws no burst value at all: the frame is never black.
    state() = EndBlock{0, 0, 0, 0};
    for (int i = 0; i < 20; ++i) {
        call(kMsgRender);
        const std::vector<uint32_t> f = test::frame_of(engine_);
        EXPECT_NE(f, std::vector<uint32_t>(kFramePixels, 0u));
    }
}

TEST_F(EndEffect, RedFlashAlternatesDimAndStrongTints) {
    int dim_frames = 0;
    bool last_dim = false;
    for (int n = 0; n < 6; ++n) {
        // The levels are set again before every render, so each frame sees red level 128 whatever
        // the previous call left. Both references start from the same generator, and only the tint
        // differs.
        state() = EndBlock{128, 0, 0, 0};
        const Rng before = engine_.rng;
        Rng strong = before, dim = before;
        const std::vector<uint32_t> want_strong = reference(state(), strong, false);
        const std::vector<uint32_t> want_dim = reference(state(), dim, true);
        call(kMsgRender);
        const std::vector<uint32_t> f = test::frame_of(engine_);
        const bool is_dim = f == want_dim;
        ASSERT_TRUE(is_dim || f == want_strong) << n;
        if (n > 0) {
            EXPECT_NE(is_dim, last_dim) << "alternates";
        }
        last_dim = is_dim;
        dim_frames += is_dim;
    }
    // Six frames that alternate give three dim ones.
    EXPECT_EQ(dim_frames, 3);
}

TEST_F(EndEffect, KeysRaiseLevelsThatDecayToZeroAndResetKeepsThem) {
    struct Key {
        uint8_t kind;
        char key;
        EndBlock after;
    } keys[] = {{kInputKeyUp, 'Q', {0, 0, 0, 0}},          {kInputMouse, 'W', {0, 0, 0, 0}},
                {kInputKeyDown, 'T', {0, 0, 0, 0}},        {kInputKeyDown, 'Q', {128, 0, 0, 0}},
                {kInputKeyDown, 'W', {128, 128, 0, 0}},    {kInputKeyDown, 'E', {128, 128, 128, 0}},
                {kInputKeyDown, 'R', {128, 128, 128, 128}}};
    for (const Key& k : keys) {
        input_.kind = k.kind;
        input_.key = k.key;
        call(kMsgInput);
        EXPECT_EQ(state().red_level, k.after.red_level) << k.key;
        EXPECT_EQ(state().blank_level, k.after.blank_level) << k.key;
        EXPECT_EQ(state().white_level, k.after.white_level) << k.key;
        EXPECT_EQ(state().red_spark_level, k.after.red_spark_level) << k.key;
    }
    call(kMsgAdvance, 0);
    EXPECT_EQ(state().red_level, 128);
    // Seven ticks: red 128 - 7 * 8 = 72, blank 128 - 7 = 121, white 128 - 7 * 16 = 16.
    call(kMsgAdvance, 7);
    EXPECT_EQ(state().red_level, 72);
    EXPECT_EQ(state().blank_level, 121);
    EXPECT_EQ(state().white_level, 16);
    // Nine more ticks: red 72 - 72 = 0, white would go below 0 and stops there, and blank 121 - 9
    // = 112.
    call(kMsgAdvance, 9);
    EXPECT_EQ(state().red_level, 0);
    EXPECT_EQ(state().white_level, 0) << "never below 0";
    EXPECT_EQ(state().red_spark_level, 0);
    EXPECT_EQ(state().blank_level, 112);
    call(kMsgReset);
    EXPECT_EQ(state().blank_level, 112) << "reset keeps the levels";
    // Another deck taking up the effect gets the levels of the latest call.
    std::vector<uint8_t> other = test::reset_block(engine_, show_.effect(), input_);
    EXPECT_EQ(reinterpret_cast<EndBlock*>(other.data())->blank_level, 112);
    ASSERT_EQ(show_.reload(), "");
    call(kMsgReset);
    EXPECT_EQ(state().blank_level, 0) << "a fresh load starts from 0";
}

TEST_F(EndEffect, ResetTakesTheLevelsOfTheLatestCallOnEitherDeck) {
    std::vector<uint8_t>& down = block_;
    std::vector<uint8_t> up = test::reset_block(engine_, show_.effect(), input_);
    auto levels = [](std::vector<uint8_t>& block) {
        return *reinterpret_cast<EndBlock*>(block.data());
    };
    // The down deck gets W (blank 128) and the up deck gets E (white 128). The down deck is
    // rendered last, so a reset copies its levels.
    key(kInputKeyDown, 'W');  // down: blank 128
    input_.key = 'E';
    test::call_effect(engine_, show_.effect(), up, input_, kMsgInput);  // up: white 128
    test::call_effect(engine_, show_.effect(), down, input_, kMsgRender);
    std::vector<uint8_t> fresh = test::reset_block(engine_, show_.effect(), input_);
    EXPECT_EQ(levels(fresh).blank_level, 128) << "the down deck was called last";
    EXPECT_EQ(levels(fresh).white_level, 0);
    // One tick on the up deck: white 128 - 16 = 112 and blank 0, and now a reset copies those.
    test::call_effect(engine_, show_.effect(), up, input_, kMsgAdvance, 1);
    fresh = test::reset_block(engine_, show_.effect(), input_);
    EXPECT_EQ(levels(fresh).blank_level, 0) << "now the up deck";
    EXPECT_EQ(levels(fresh).white_level, 112);
}

TEST_F(EndEffect, CachedPicturesOfTheWrongShapeAreNamedAtLoad) {
    show_.install(kWildMembers[4], test::colour_blocks(320, 240, 0));
    // The message names the member in upper case, what the load expects and what the cache holds.
    EXPECT_EQ(show_.reload(),
              "quild_end reads QUILD\\WILD\\5.JPG: expected a colour image of at least 640 x 480, "
              "got colour 320 x 240");
    // Renders that pick the small map skip the darkening instead of reading past it.
    ASSERT_TRUE(test::seed_for([](Rng r) { return draw_nth(r, 4) % 6 == 4; }, engine_.rng));
    state() = EndBlock{0, 0, 0, 0};
    Rng probe = engine_.rng;
    const int32_t r = rng_next(probe) % 6500, t = rng_next(probe) % 220;
    call(kMsgRender);
    const Image& wave = show_.picture("quild\\wave.jpg");
    const uint8_t w = wave.grey[size_t(16) * wave.width + r];
    EXPECT_EQ(engine_.frame_buffer[0], w < t ? grey(w) : 0xFFFFFFu);

    // A picture no effect has read is read by this one: here it is not in the pack.
    show_.images.pictures.erase(pack_lookup_name(kWildMembers[4]));
    // Both cache maps drop the member, so the reload must read it from the pack. The scene pack
    // does not hold it, so the load fails until the picture is installed again.
    show_.images.named.erase(pack_lookup_name(kWildMembers[4]));
    EXPECT_EQ(show_.reload(), "member QUILD\\WILD\\5.JPG not found");
    show_.install(kWildMembers[4], wild_[4]);
    EXPECT_EQ(show_.reload(), "");
}

}  // namespace
}  // namespace quild
