// The start-up image drawn at the top-left corner of the frame.
#include "shell/splash.h"

#include <gtest/gtest.h>

#include "show/engine.h"
#include "effects/effect_pack.h"
#include "resources/image_encode.h"
#include "support/pack_fixture.h"

namespace quild {
namespace {

// Two sizes are tried: 100 x 50 lies inside the 640 x 480 frame, while 700 x 500 overruns it on
// both axes and must be cut at the frame's edge. Each pixel of the picture is x + 3 * y kept in a
// byte, so it wraps past 255; pixel (10, 2) holds 16, and pixel (100, 60) holds 280 - 256 = 24.
TEST(Splash, DrawsGreyPictureClippedToTheFrame) {
    struct Case {
        int32_t w, h;
    } cases[] = {{100, 50}, {700, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const Image head =
            test::make_grey(c.w, c.h, [](int32_t x, int32_t y) { return uint8_t(x + 3 * y); });
        TempPack pack({{"QUILD\\SPLASH\\HEAD.TGA", encode_tga(head)}});
        Engine engine;
        engine.pack.path = pack.path;
        // The pack's directory is read and the frames allocated before show_splash, because the
        // check below reads all 640 x 480 pixels of frame_buffer.
        pack_read_directory(engine.pack, engine.status);
        allocate_frames(engine);
        show_splash(engine);
        ASSERT_FALSE(engine.status.load_failed) << engine.status.first_error;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x) {
                // Pixels outside the picture must stay 0, so nothing is drawn past its width or
                // height.
                const uint32_t want = (x < c.w && y < c.h) ? grey(uint8_t(x + 3 * y)) : 0u;
                ASSERT_EQ(engine.frame_buffer[size_t(y) * 640 + x], want) << x << "," << y;
            }
    }
}

// In both cases the error text is matched in full, and frame_buffer must stay kFramePixels zeros,
// so a refused picture leaves no pixel behind.
TEST(Splash, ColourOrMissingPictureFailsAndDrawsNothing) {
    const Image colour = test::make_colour(8, 8, [](int32_t, int32_t) { return 0x00FF0000u; });
    struct Case {
        std::vector<PackMember> members;
        const char* error;
    } cases[] = {
        {{{"QUILD\\SPLASH\\HEAD.TGA", encode_tga(colour)}},
         "QUILD\\SPLASH\\HEAD.TGA: expected a grey image, got colour 8 x 8"},
        {{{"QUILD\\OTHER.TGA", encode_tga(colour)}}, "member QUILD\\SPLASH\\HEAD.TGA not found"},
    };
    for (const Case& c : cases) {
        TempPack pack(c.members);
        Engine engine;
        engine.pack.path = pack.path;
        pack_read_directory(engine.pack, engine.status);
        allocate_frames(engine);
        show_splash(engine);
        EXPECT_EQ(engine.status.first_error, c.error);
        EXPECT_EQ(engine.frame_buffer, std::vector<uint32_t>(kFramePixels, 0));
    }
}

}  // namespace
}  // namespace quild
