// The doc effect: the weave of the film frame sequences with the inverted
// first render of four, torn photograph strips and grey credits strips in
// their order of draws, the keys, and the sizes its images must have.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/shared_images.h"
#include "effects/splash_title_open_doc_credits_end_up_pack.h"

namespace quild {
namespace {

struct DocBlock {
    int32_t doc_mode, doc_step;
};

class DocEffect : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        pack_ = new TempPack(test::doc_members());
        credits_pack_ = new TempPack(test::credits_members());
        load_error_ = test::load_effect_from(effect_quild_doc, pack_->path);
        film_ = test::reference_image(pack_->path, "quild\\doc\\doc.jpg");
    }
    static void TearDownTestSuite() {
        delete pack_;
        delete credits_pack_;
    }

    void SetUp() override {
        ASSERT_EQ(load_error_, "");
        allocate_frames(engine_);
        rec_.engine = &engine_;
        rec_.input = &input_;
        effect_quild_doc(kMsgReset, rec_);
        ASSERT_EQ(rec_.state_size, int32_t(sizeof(DocBlock)));
    }
    DocBlock& state() { return *static_cast<DocBlock*>(rec_.state); }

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
                const uint32_t* from = doc_photo_image().colour.data() + size_t(top + shift) * 640;
                for (size_t p = 0; p < size_t(h) * 640; ++p) to[p] = from[p];
            } else {
                int32_t row = 0;
                if (rng_next(rng) % 3 == 2) row = rng_next(rng) % 150;
                const uint8_t* from = credits_alt_image().grey.data() + size_t(row) * 640;
                for (size_t p = 0; p < size_t(h) * 640; ++p) to[p] = grey(from[p]);
            }
        }
        return f;
    }

    static inline TempPack* pack_ = nullptr;
    static inline TempPack* credits_pack_ = nullptr;
    static inline std::string load_error_;
    static inline Image film_;
    Engine engine_;
    InputRecord input_;
    CallRecord rec_;
};

TEST_F(DocEffect, ModesPlayTheirFramesWovenAndTornByStrips) {
    ASSERT_EQ(test::load_effect_from(effect_quild_credits, credits_pack_->path), "");
    for (int32_t mode : {0, 1, 2}) {
        state() = DocBlock{mode, 0};
        // A whole cycle: s = 1, 2, ..., 11, 0.
        for (int32_t n = 1; n <= 12; ++n) {
            const int32_t s = n % 12;
            SCOPED_TRACE(testing::Message() << "mode " << mode << " s " << s);
            const Rng before = engine_.rng;
            effect_quild_doc(kMsgRender, rec_);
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
        effect_quild_doc(kMsgInput, rec_);
        EXPECT_EQ(state().doc_mode, k.mode) << k.key;
    }
    EXPECT_EQ(state().doc_step, 5);
    rec_.ticks = 9;
    effect_quild_doc(kMsgAdvance, rec_);
    EXPECT_EQ(state().doc_step, 5) << "the loop steps per render, not per tick";
}

TEST_F(DocEffect, GreyStripsWithoutTheCreditsPictureDrawNothingButKeepTheDraws) {
    std::vector<PackMember> members = test::credits_members();
    members[3] =
        test::tga_member("QUILD\\CREDITS\\BRIMWHISTLE.TGA", test::grey_blocks(640, 100, 1, 1));
    TempPack short_credits(members);
    ASSERT_NE(test::load_effect_from(effect_quild_credits, short_credits.path), "");
    state() = DocBlock{1, 0};
    const Rng before = engine_.rng;
    effect_quild_doc(kMsgRender, rec_);
    EXPECT_EQ(test::frame_of(engine_), weave(1, 1)) << "the weave alone";
    Rng probe = before;
    const int32_t n = rng_next(probe) % 6 + 4;
    for (int32_t i = 0; i < n; ++i) {
        rng_next(probe), rng_next(probe);
        if (rng_next(probe) % 3 == 2) rng_next(probe);
    }
    EXPECT_EQ(engine_.rng.state, probe.state);
}

TEST_F(DocEffect, WrongSizedFilmIsALoadFailure) {
    std::vector<PackMember> members = test::doc_members();
    members[0] = test::jpeg_member("QUILD\\DOC\\DOC.JPG", test::grey_blocks(320, 1920, 1, 1));
    TempPack bad(members);
    EXPECT_EQ(test::load_effect_from(effect_quild_doc, bad.path),
              "QUILD\\DOC\\DOC.JPG: expected a grey image of 320 x 2160, got grey 320 x 1920");
    effect_quild_doc(kMsgRender, rec_);
    EXPECT_EQ(test::frame_of(engine_), std::vector<uint32_t>(kFramePixels, 0u));
    EXPECT_EQ(test::load_effect_from(effect_quild_doc, pack_->path), "");
}

}  // namespace
}  // namespace quild
