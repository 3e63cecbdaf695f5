// The "black" and "quild" effects.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/effect_pack.h"
#include "effects/effects.h"
#include "show/engine.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

struct BasicEffects : ::testing::Test {
    void SetUp() override {
        allocate_frames(engine);
        // Filling with a non-zero colour makes any clear to 0 visible.
        std::fill(engine.frame_buffer.begin(), engine.frame_buffer.end(), 0x00123456u);
    }
    // Loads "quild" from a pack holding the wave image `wave`.
    std::string load_quild(const PackMember& wave) {
        TempPack pack({wave});
        return show.load(pack.path, {"quild"});
    }
    // Each call passes the one-byte state block, matching the state_size of 1 that both effects
    // declare.
    void call(uint8_t message) { test::call_effect(engine, show.effect(), block, input, message); }

    Engine engine;
    test::LoadedShow show;
    InputRecord input;
    std::vector<uint8_t> block = std::vector<uint8_t>(1);
};

TEST_F(BasicEffects, BlackClearsOnlyWhenRendering) {
    TempPack pack({});
    ASSERT_EQ(show.load(pack.path, {"black"}), "") << "black loads nothing";
    EXPECT_EQ(show.effect().entry()->state_size, 1);
    const std::vector<uint32_t> before = engine.frame_buffer;
    // Messages 0 to 3 and 9 must leave the frame untouched; only kMsgRender clears it, after which
    // every pixel is 0.
    for (int m : {0, 1, 2, 3, 9}) {
        call(uint8_t(m));
        EXPECT_EQ(engine.frame_buffer, before) << int(m);
    }
    call(kMsgRender);
    EXPECT_EQ(std::count(engine.frame_buffer.begin(), engine.frame_buffer.end(), 0u),
              std::ptrdiff_t(kFramePixels));
}

TEST_F(BasicEffects, QuildChecksTheWaveAndDrawsNothing) {
    ASSERT_EQ(load_quild(test::wave_member()), "");
    // The picture is looked up by its lower-case path; the effect's part is the load check, since
    // messages 1 to 4 leave the frame as it was.
    const Image& wave = show.picture("quild\\wave.jpg");
    EXPECT_EQ(wave.kind, kImageGrey);
    EXPECT_EQ(wave.width, 7490);
    EXPECT_EQ(wave.height, 256);

    EXPECT_EQ(show.effect().entry()->state_size, 1);
    const std::vector<uint32_t> before = engine.frame_buffer;
    for (int m : {1, 2, 3, 4}) call(uint8_t(m));
    EXPECT_EQ(engine.frame_buffer, before);
}

TEST_F(BasicEffects, ShortWaveImageIsRejected) {
    // The width must be exactly 7490 but the height only at least 256: 200 rows fail with this
    // message, while 300 rows load.
    EXPECT_EQ(load_quild(test::wave_member(200)),
              "QUILD\\WAVE.JPG: expected a grey image of 7490 x at least 256, got grey 7490 x 200");
    EXPECT_EQ(load_quild(test::wave_member(300)), "") << "taller is fine";
}

}  // namespace
}  // namespace quild
