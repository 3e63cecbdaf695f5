// The fface effect on a generated pack: frames against a reference built from
// the decoded members (rippled strips, flash, face sweep, head trail, clouds),
// the tick steps, keys Q/W/E/R, and wrong-sized members.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/effect_call_fixture.h"
#include "effects/rot_tower_headrot_fface_pack.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

// The effect's state block, which the tests read and write byte for byte with memcmp, so its five
// int32 fields must keep this order: the start rows of the two strip images, the cycle counter
// (halved into the phase h in reference), the face-sweep position, and the cloud-half switch.
struct FfaceBlock {
    int32_t row_a, row_b, cycle, wipe, cloud_flip;
};

class FfaceEffect : public test::EffectCallFixture<FfaceBlock> {
  protected:
    static void SetUpTestSuite() {
        std::vector<PackMember> members = test::tv_members();
        members.push_back(test::wave_member());
        for (PackMember& m : test::fface_members()) members.push_back(m);
        pack_ = new TempPack(members);
        load_error_ = show_.load(pack_->path, {"quild_fface"});
        // The order of these names fixes the images_ indices that reference and brain_under use;
        // for example, 5 is brain.jpg, 6 is blast.tga and 8 is fade.jpg.
        const char* names[] = {"fface1_.jpg", "fface2_.jpg", "down.tga",
                               "downb1.tga",  "downb2.tga",  "brain.jpg",
                               "blast.tga",   "clouds.tga",  "fade.jpg"};
        for (int i = 0; i < 9; ++i)
            images_[i] =
                test::reference_image(pack_->path, std::string("quild\\fface\\") + names[i]);
    }
    static void TearDownTestSuite() { delete pack_; }

    // Copies brain pixels under the non-zero bytes of a mask `w` wide.
    static void brain_under(std::vector<uint32_t>& f, const uint8_t* mask, int32_t w, int32_t rows,
                            int32_t x0, int32_t dy) {
        // The source pixel comes from the brain picture at the mask's own row y, while the
        // destination is moved down by dy, so with dy 16 mask row 0 lands on frame row 16 but
        // still copies brain row 0.
        const Image& brain = images_[5];
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t c = 0; c < w; ++c)
                if (mask[size_t(y) * w + c])
                    f[size_t(y + dy) * 640 + x0 + c] = brain.colour[size_t(y) * 640 + x0 + c];
    }

    // The frame the effect should draw for `s` at timeline time `time`.
    static std::vector<uint32_t> reference(const FfaceBlock& s, int32_t time, Rng rng) {
        const Image &s1 = images_[0], &s2 = images_[1], &wave = show_.picture("quild\\wave.jpg");
        // h is half the cycle, so cycle 33 gives h 16; the wave column steps every 50 ms and wraps
        // at the image width, so time 374999 gives 7499 % 7490 = 9.
        const int32_t h = s.cycle / 2, column = time / 50 % 7490;
        std::vector<uint32_t> f(kFramePixels);
        int32_t a = s.row_a, b = s.row_b;
        // From h 16 on, both start rows get a random push of up to 499 rows; these two draws come
        // first, so they must match the first draws the effect makes from the same seed.
        if (h >= 16) {
            a += rng_next(rng) % 500;
            b += rng_next(rng) % 500;
        }
        for (int32_t y = 0; y < 480; ++y) {
            // Rows are wrapped before each read because a start near 1751 plus the per-row steps
            // would run past the 1752-row strip images.
            a %= 1752;
            b %= 1752;
            for (int32_t x = 0; x < 640; ++x)
                f[size_t(y) * 640 + x] = grey(
                    uint8_t(s1.grey[size_t(a) * 640 + x] / 2 + s2.grey[size_t(b) * 640 + x] / 2));
            // The wave row mirrors about the middle, so y 300 reads row 180 and y 479 reads row 1.
            const int32_t wave_row = y < 240 ? y : 480 - y;
            const int32_t step = wave.grey[size_t(wave_row) * 7490 + column] / 64;
            // The step is the wave's grey over 64, giving 0 to 3 rows of ripple; row_a adds one
            // more row only in the top half, while row_b always does.
            a += step + (y < 240 ? 1 : 0);
            b += step + 1;
        }
        // Phases 14 to 17 black out the blast picture's darkest pixels, widening from grey 0 to
        // every pixel at h 17; cycle values below 36 keep h - 14 within the four reach entries.
        if (h >= 14) {
            const int32_t reach[] = {0, 82, 141, 255};
            for (size_t i = 0; i < kFramePixels; ++i)
                if (images_[6].grey[i] <= reach[h - 14]) f[i] = 0;
        }
        for (size_t i = 0; i < kFramePixels; ++i) {
            const int32_t g = images_[8].grey[i];
            // Only fade pixels in the 90-level window at or below the sweep take the face picture,
            // and only while the sweep is between 1 and 319, so sweep 100 covers fade greys 11 to
            // 100 and the reset value 512 draws none.
            if (s.wipe > 0 && s.wipe < 320 && g > s.wipe - 90 && g <= s.wipe)
                f[i] = show_.picture("quild\\face\\face.jpg").colour[i];
        }
        for (int32_t k = 0; k < 4; ++k) {
            // Four trails show the head masks of the current phase and the three before it; adding
            // 256 keeps v non-negative, so h 1 with k 2 gives 255 and uses downb2.
            const int32_t v = (h - k + 256) % 256;
            // down.tga holds 16 masks of 380 x 496 stacked down the image, of which 480 rows are
            // used; phase 16 takes downb1 and every phase past 16 takes downb2.
            const uint8_t* mask = v < 16    ? images_[2].grey.data() + size_t(v) * 496 * 380
                                  : v == 16 ? images_[3].grey.data()
                                            : images_[4].grey.data();
            // Each trail takes one random draw, which puts its left edge between 171 and 230.
            brain_under(f, mask, 380, 480, 230 - rng_next(rng) % 60, 0);
        }
        const int32_t x0 = rng_next(rng) % 16 + 150;
        // With the switch on, odd half-seconds use the second 57-row half of clouds.tga, so time
        // 1500 (half-second 3) does and time 1000 does not.
        const bool second = s.cloud_flip && time / 500 % 2 == 1;
        brain_under(f, images_[7].grey.data() + (second ? 57 * 176 : 0), 176, 57, x0, 16);
        return f;
    }

    static inline TempPack* pack_ = nullptr;
    static inline Image images_[9];
};

TEST_F(FfaceEffect, FrameMatchesTheReference) {
    struct Case {
        const char* name;
        FfaceBlock state;
        int32_t time;
    } cases[] = {
        {"reset", state(), 0},
        {"h 1: older masks wrap past 16", {400, 1000, 2, 512, 0}, 49},
        {"h 14: blast 0 only; sweep at 10", {100, 200, 28, 10, 1}, 1000},
        {"h 16: random rows, downb1; second cloud", {1700, 1750, 33, 100, 1}, 1500},
        {"h 17: all black; sweep at 319", {1751, 0, 35, 319, 1}, 2250},
        {"wave column past the image wraps", {3, 7, 20, 300, 0}, 374999},
    };
    // Each case gets its own seed (8, 15, ...) so that the random draws differ between cases.
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state() = c.state;
        engine_.clock.show_time = c.time;
        engine_.rng = Rng{seed += 7};
        // reference takes the rng by value before the render, so both walk the same sequence from
        // the same start.
        const std::vector<uint32_t> expect = reference(c.state, c.time, engine_.rng);
        call(kMsgRender);
        ASSERT_EQ(std::memcmp(engine_.frame_buffer.data(), expect.data(), kFramePixels * 4), 0);
    }
}

// Per tick row_a moves 16 rows and row_b 36, both wrapping at 1752; the cycle counts up and wraps
// at 36; the sweep moves 10 with no wrap, as the 255-tick case (sweep 2550) shows.
TEST_F(FfaceEffect, AdvanceStepsPerTick) {
    struct Case {
        FfaceBlock before;
        uint8_t ticks;
        FfaceBlock after;
    } cases[] = {
        {{0, 0, 0, 512, 0}, 0, {0, 0, 0, 512, 0}},
        {{0, 0, 0, 512, 1}, 3, {48, 108, 3, 542, 1}},
        {{1740, 1740, 35, 0, 0}, 1, {4, 24, 0, 10, 0}},  // wrap at 1752 and 36
        {{0, 0, 0, 0, 0}, 255, {(255 * 16) % 1752, (255 * 36) % 1752, 255 % 36, 2550, 0}},
    };
    for (const Case& c : cases) {
        state() = c.before;
        call(kMsgAdvance, c.ticks);
        EXPECT_EQ(std::memcmp(&state(), &c.after, sizeof c.after), 0) << int(c.ticks);
    }
}

TEST_F(FfaceEffect, KeysQWERAndReset) {
    // Only key-down events act: Q restarts the sweep at 0, E jumps the cycle to 30, W sets it to 0
    // and R turns the cloud switch on, while key-up, mouse events and other keys change nothing.
    state() = FfaceBlock{5, 6, 11, 700, 0};
    struct Step {
        uint8_t kind;
        char key;
        FfaceBlock after;
    } steps[] = {
        {kInputKeyUp, 'Q', {5, 6, 11, 700, 0}}, {kInputMouse, 'W', {5, 6, 11, 700, 0}},
        {kInputKeyDown, 'Q', {5, 6, 11, 0, 0}}, {kInputKeyDown, 'E', {5, 6, 30, 0, 0}},
        {kInputKeyDown, 'W', {5, 6, 0, 0, 0}},  {kInputKeyDown, 'R', {5, 6, 0, 0, 1}},
        {kInputKeyDown, 'T', {5, 6, 0, 0, 1}},
    };
    for (const Step& s : steps) {
        key(s.kind, s.key);
        EXPECT_EQ(std::memcmp(&state(), &s.after, sizeof s.after), 0) << s.key;
    }
    call(kMsgReset);
    const FfaceBlock reset{0, 0, 0, 512, 0};
    EXPECT_EQ(std::memcmp(&state(), &reset, sizeof reset), 0);
    // With a mouse input pending, messages 2 to 5 leave the reset block as it is.
    input_.kind = kInputMouse;
    for (uint8_t m : {2, 3, 4, 5}) {
        call(m);
        EXPECT_EQ(std::memcmp(&state(), &reset, sizeof reset), 0) << int(m);
    }
}

TEST_F(FfaceEffect, WrongSizedMembersFailClearlyAndDrawBlack) {
    struct Case {
        PackMember member;
        const char* error;
    } cases[] = {
        {test::tga_member("QUILD\\FFACE\\DOWN.TGA", test::grey_blocks(380, 7935, 1, 1)),
         "QUILD\\FFACE\\DOWN.TGA: expected a grey image of 380 x 7936, got grey 380 x 7935"},
        {test::jpeg_member("QUILD\\FFACE\\BRAIN.JPG", test::every_level()),
         "QUILD\\FFACE\\BRAIN.JPG: expected a colour image of 640 x 480, got grey 640 x 480"},
        {test::tga_member("QUILD\\FFACE\\CLOUDS.TGA", test::grey_blocks(176, 57, 1, 1)),
         "QUILD\\FFACE\\CLOUDS.TGA: expected a grey image of 176 x 114, got grey 176 x 57"},
    };
    for (const Case& c : cases) {
        std::vector<PackMember> members = test::fface_members();
        // Members are matched by exact name, so each case swaps in just one wrongly sized member.
        for (PackMember& m : members)
            if (m.name == c.member.name) m = c.member;
        TempPack bad(members);
        EXPECT_EQ(show_.load(bad.path, {"quild_fface"}), c.error);
        // The frame is filled white first so that a render which draws nothing is not mistaken for
        // a black frame.
        std::fill(engine_.frame_buffer.begin(), engine_.frame_buffer.end(), 0x00FFFFFFu);
        call(kMsgRender);
        EXPECT_EQ(engine_.frame_buffer, std::vector<uint32_t>(kFramePixels, 0));
    }
    // Loading the good pack again must succeed and put the decoded strip pictures back in the
    // shared picture cache.
    EXPECT_EQ(show_.load(pack_->path, {"quild_fface"}), "");
    EXPECT_EQ(show_.picture("quild\\fface\\fface1_.jpg").grey, images_[0].grey)
        << "in the cache, for other effects";
    EXPECT_EQ(show_.picture("quild\\fface\\fface2_.jpg").grey, images_[1].grey);
}

}  // namespace
}  // namespace quild
