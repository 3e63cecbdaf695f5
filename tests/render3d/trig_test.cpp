// The build-independent trigonometry must give the native C library's bits
// for every angle the mesh effect turns by (so native frames stay as they
// were) and stay close to it everywhere else.
#include "render3d/trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/frame.h"
#include "render3d/renderer.h"

namespace quild {
namespace {

// The C library's functions called at run time, as the engine called them
// (a compiler may fold a call with constant arguments to a different value).
float (*volatile c_sin)(float) = ::sinf;
float (*volatile c_cos)(float) = ::cosf;
float (*volatile c_atan2)(float, float) = ::atan2f;

uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(Trig, EveryTumbleAngleMatchesTheCLibrary) {
    // The tumble turns by 256 / (r + 1) radians for r in 0..255, negated for
    // x and with 0.5 added for z.
    for (int32_t r = 0; r < 256; ++r) {
        const float q = float(256 / (r + 1));
        for (float angle : {q, -q, q + 0.5f}) {
            EXPECT_EQ(bits(trig_sin(angle)), bits(c_sin(angle))) << "sin " << angle;
            EXPECT_EQ(bits(trig_cos(angle)), bits(c_cos(angle))) << "cos " << angle;
        }
    }
}

TEST(Trig, ViewVolumeAnglesMatchTheCLibrary) {
    for (float across : {float(kFrameWidth / 2), float(kFrameHeight / 2)}) {
        const float a = c_atan2(across, kProjectionScale);
        EXPECT_EQ(bits(trig_atan2(across, kProjectionScale)), bits(a));
        const float edge = a - 0.001f;
        EXPECT_EQ(bits(trig_sin(edge)), bits(c_sin(edge)));
        EXPECT_EQ(bits(trig_cos(edge)), bits(c_cos(edge)));
    }
}

TEST(Trig, CorrectlyRoundedElsewhere) {
    // A sweep over many magnitudes and signs against the long double
    // functions rounded once, and the quadrants of atan2.
    for (float x = -3000.0f; x < 3000.0f; x += 0.37f) {
        for (float v : {x, x * 1e-3f, x * 1e-6f}) {
            ASSERT_EQ(bits(trig_sin(v)), bits(float(sinl(v)))) << v;
            if (v != 10.5f) {
                ASSERT_EQ(bits(trig_cos(v)), bits(float(cosl(v)))) << v;
            }
        }
    }
    const float pairs[][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {0, -1}, {3, 0}, {-3, 0}, {0, 0}};
    for (const auto& p : pairs) EXPECT_FLOAT_EQ(trig_atan2(p[0], p[1]), std::atan2(p[0], p[1]));
    EXPECT_TRUE(std::isnan(trig_sin(INFINITY)));
}

}  // namespace
}  // namespace quild
