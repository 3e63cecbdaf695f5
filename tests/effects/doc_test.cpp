// The doc effect: the weave of the film frame sequences with the inverted
// first render of four, torn photograph strips and grey credits strips in
// their order of draws, the keys, and the sizes its images must have.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/effect_call_fixture.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

struct DocBlock {
    int32_t doc_mode, doc_step;
};

// The doc members and the credits pictures, one of which the doc effect tears
// into its film; `alt` replaces the credits effect's alternative picture.
std::vector<PackMember> doc_and_credits(const Image* alt = nullptr) {
    std::vector<PackMember> members = test::doc_members();
    std::vector<PackMember> credits = test::credits_members();
    if (alt) credits[3] = test::tga_member("QUILD\\CREDITS\\BRIMWHISTLE.TGA", *alt);
    members.insert(members.end(), credits.begin(), credits.end());
    return members;
}

class DocEffect : public test::EffectCallFixture<DocBlock> {
  protected:
    static void SetUpTestSuite() {
        pack_ = new TempPack(doc_and_credits());
        load_error_ = show_.load(pack_->path, {"quild_doc"});
        film_ = test::reference_image(pack_->path, "quild\\doc\\doc.jpg");
        photo_ = test::reference_image(pack_->path, "quild\\doc\\rell.jpg");
        alt_ = test::reference_image(pack_->path, "quild\\credits\\brimwhistle.tga");
    }
    static void TearDownTestSuite() { delete pack_; }

    // The woven film frame of `mode` at step `s`, inverted when s mod 4 is 0.
    static std::vector<uint32_t> weave(int32_t mode, int32_t s) {
        std::vector<uint32_t> f(kFramePixels);
        const uint8_t* film = film_.grey.data() + size_t(mode + 3 * (s / 4)) * 76800;
        const uint32_t flip = s % 4 == 0 ? 0xFFFFFFu : 0u;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                // Upper rows take the second byte of a pair at columns 1 and 2
                // of each 4, lower rows at columns 0 and 3.
                const int32_t c = x % 4;
                const bool second = (y % 2 == 0) ? (c == 1 || c == 2) : (c == 0 || c == 3);
                f[size_t(y) * 640 + x] =
                    grey(film[size_t(y / 2) * 320 + x / 4 * 2 + second]) ^ flip;
            }
        return f;
    }

    // The weave torn by the strips drawn from `rng` in the effect's order.
    static std::vector<uint32_t> expected(int32_t mode, int32_t s, Rng rng) {
        std::vector<uint32_t> f = weave(mode, s);
        const int32_t n = rng_next(rng) % 6 + 4;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t h = rng_next(rng) % 20 + 5;
            const int32_t top = rng_next(rng) % (460 - h) + 10;
            uint32_t* to = f.data() + size_t(top) * 640;
            if (mode != 1) {
                const int32_t shift = rng_next(rng) % 20 - 10;
                const uint32_t* from = photo_.colour.data() + size_t(top + shift) * 640;
                for (size_t p = 0; p < size_t(h) * 640; ++p) to[p] = from[p];
            } else {
                int32_t row = 0;
                if (rng_next(rng) % 3 == 2) row = rng_next(rng) % 150;
                const uint8_t* from = alt_.grey.data() + size_t(row) * 640;
                for (size_t p = 0; p < size_t(h) * 640; ++p) to[p] = grey(from[p]);
            }
        }
        return f;
    }

    static inline TempPack* pack_ = nullptr;
    static inline Image film_, photo_, alt_;
};

TEST_F(DocEffect, ModesPlayTheirFramesWovenAndTornByStrips) {
    for (int32_t mode : {0, 1, 2}) {
        state() = DocBlock{mode, 0};
        // A whole cycle: s = 1, 2, ..., 11, 0.
        for (int32_t n = 1; n <= 12; ++n) {
            const int32_t s = n % 12;
            SCOPED_TRACE(testing::Message() << "mode " << mode << " s " << s);
            const Rng before = engine_.rng;
            call(kMsgRender);
            ASSERT_EQ(state().doc_step, s);
            ASSERT_EQ(test::frame_of(engine_), expected(mode, s, before));
        }
    }
}

TEST_F(DocEffect, KeysChooseTheSequenceWithoutRestartingIt) {
    state().doc_step = 5;
    struct Key {
        uint8_t kind;
        char key;
        int32_t mode;
    } keys[] = {{kInputKeyDown, 'E', 2}, {kInputKeyDown, 'R', 2}, {kInputKeyUp, 'Q', 2},
                {kInputMouse, 'W', 2},   {kInputKeyDown, 'W', 1}, {kInputKeyDown, 'Q', 0}};
    for (const Key& k : keys) {
        input_.kind = k.kind;
        input_.key = k.key;
        call(kMsgInput);
        EXPECT_EQ(state().doc_mode, k.mode) << k.key;
    }
    EXPECT_EQ(state().doc_step, 5);
    call(kMsgAdvance, 9);
    EXPECT_EQ(state().doc_step, 5) << "the loop steps per render, not per tick";
}

TEST_F(DocEffect, GreyStripsWithoutTheCreditsPictureDrawNothingButKeepTheDraws) {
    const Image short_alt = test::grey_blocks(640, 100, 1, 1);
    TempPack short_credits(doc_and_credits(&short_alt));
    EXPECT_EQ(show_.load(short_credits.path, {"quild_doc"}),
              "QUILD\\CREDITS\\BRIMWHISTLE.TGA: expected a grey image of 640 x at least 173, got "
              "grey 640 x 100");
    state() = DocBlock{1, 0};
    const Rng before = engine_.rng;
    call(kMsgRender);
    EXPECT_EQ(test::frame_of(engine_), weave(1, 1)) << "the weave alone";
    Rng probe = before;
    const int32_t n = rng_next(probe) % 6 + 4;
    for (int32_t i = 0; i < n; ++i) {
        rng_next(probe), rng_next(probe);
        if (rng_next(probe) % 3 == 2) rng_next(probe);
    }
    EXPECT_EQ(engine_.rng.state, probe.state);
    EXPECT_EQ(show_.load(pack_->path, {"quild_doc"}), "");
}

TEST_F(DocEffect, WrongSizedFilmIsALoadFailure) {
    std::vector<PackMember> members = test::doc_members();
    members[0] = test::jpeg_member("QUILD\\DOC\\DOC.JPG", test::grey_blocks(320, 1920, 1, 1));
    TempPack bad(members);
    EXPECT_EQ(show_.load(bad.path, {"quild_doc"}),
              "QUILD\\DOC\\DOC.JPG: expected a grey image of 320 x 2160, got grey 320 x 1920");
    call(kMsgRender);
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0u));
    EXPECT_EQ(show_.load(pack_->path, {"quild_doc"}), "");
}

}  // namespace
}  // namespace quild
