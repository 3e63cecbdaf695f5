// The "black" and "quild" effects.
#include <gtest/gtest.h>

#include <algorithm>

#include "show/engine.h"
#include "effects/effect_pack.h"
#include "effects/effects.h"
#include "effects/shared_images.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

struct BasicEffects : ::testing::Test {
    void SetUp() override {
        allocate_frames(engine);
        std::fill(engine.frame_buffer.begin(), engine.frame_buffer.end(), 0x00123456u);
        rec.engine = &engine;
    }
    // Loads "quild" from a pack holding the wave image `wave`.
    std::string load_quild(const PackMember& wave) {
        TempPack pack({wave});
        engine.pack.path = pack.path;
        engine.status = {};
        pack_read_directory(engine.pack, engine.status);
        effect_quild(kMsgLoad, rec);
        return engine.status.first_error;
    }
    Engine engine;
    CallRecord rec;
};

TEST_F(BasicEffects, BlackClearsOnlyWhenRendering) {
    const std::vector<uint32_t> before = engine.frame_buffer;
    for (int m : {0, 1, 2, 3, 9}) {
        effect_black(uint8_t(m), rec);
        EXPECT_EQ(engine.frame_buffer, before) << int(m);
        EXPECT_EQ(rec.state_size, 1);
        EXPECT_NE(rec.state, nullptr);
    }
    effect_black(kMsgRender, rec);
    EXPECT_EQ(std::count(engine.frame_buffer.begin(), engine.frame_buffer.end(), 0u),
              std::ptrdiff_t(kFramePixels));
}

TEST_F(BasicEffects, QuildLoadsSharedResourcesAndDrawsNothing) {
    ASSERT_EQ(load_quild(test::wave_member()), "");
    EXPECT_EQ(engine.grey_scratch, std::vector<uint8_t>(kFramePixels, 0));
    EXPECT_EQ(wave_image().kind, kImageGrey);
    EXPECT_EQ(wave_image().width, 7490);
    EXPECT_EQ(wave_image().height, 256);

    const std::vector<uint32_t> before = engine.frame_buffer;
    for (int m : {1, 2, 3, 4}) {
        effect_quild(uint8_t(m), rec);
        EXPECT_EQ(rec.state_size, 1);
    }
    EXPECT_EQ(engine.frame_buffer, before);
}

TEST_F(BasicEffects, ShortWaveImageIsRejected) {
    EXPECT_EQ(load_quild(test::wave_member(200)),
              "QUILD\\WAVE.JPG: expected a grey image of 7490 x at least 256, got grey 7490 x 200");
    EXPECT_EQ(load_quild(test::wave_member(300)), "") << "taller is fine";
}

}  // namespace
}  // namespace quild
