// Where the 640 x 480 picture goes on screens of common and odd sizes, and
// which picture pixel a screen point shows.
#include "platform/letterbox.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quild::platform {

void PrintTo(const ScreenRect& r, std::ostream* os) {
    *os << r.w << "x" << r.h << " at " << r.x << "," << r.y;
}
void PrintTo(const PicturePoint& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

namespace {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;

TEST(Letterbox, PlacesThePictureCentredInBothModes) {
    struct Case {
        int32_t screen_w, screen_h;
        ScaleMode mode;
        ScreenRect want;
    };
    const Case cases[] = {
        // Wide screens: bars left and right; a whole factor leaves bars all round.
        {1920, 1080, ScaleMode::Fit, {240, 0, 1440, 1080}},
        {1920, 1080, ScaleMode::Integer, {320, 60, 1280, 960}},
        {3840, 2160, ScaleMode::Fit, {480, 0, 2880, 2160}},
        {3840, 2160, ScaleMode::Integer, {640, 120, 2560, 1920}},
        {2560, 1440, ScaleMode::Integer, {320, 0, 1920, 1440}},
        // 5:4: bars above and below, and both modes agree.
        {1280, 1024, ScaleMode::Fit, {0, 32, 1280, 960}},
        {1280, 1024, ScaleMode::Integer, {0, 32, 1280, 960}},
        // 4:3 screens: fit fills them; a whole factor of 1 on 800 x 600.
        {800, 600, ScaleMode::Fit, {0, 0, 800, 600}},
        {800, 600, ScaleMode::Integer, {80, 60, 640, 480}},
        {1600, 1200, ScaleMode::Integer, {160, 120, 1280, 960}},
        {640, 480, ScaleMode::Fit, {0, 0, 640, 480}},
        {640, 480, ScaleMode::Integer, {0, 0, 640, 480}},
        // Odd sizes: sizes round down, an odd leftover puts the extra pixel
        // on the right or at the bottom.
        {1366, 768, ScaleMode::Fit, {171, 0, 1024, 768}},
        {1366, 768, ScaleMode::Integer, {363, 144, 640, 480}},
        {1001, 751, ScaleMode::Fit, {0, 0, 1001, 750}},
        {1001, 751, ScaleMode::Integer, {180, 135, 640, 480}},
        {643, 1001, ScaleMode::Fit, {0, 259, 643, 482}},
        // Smaller than the picture: no whole factor fits, so both shrink it.
        {320, 200, ScaleMode::Fit, {27, 0, 266, 200}},
        {320, 200, ScaleMode::Integer, {27, 0, 266, 200}},
        // Nothing to draw on.
        {0, 0, ScaleMode::Fit, {}},
        {-4, 480, ScaleMode::Integer, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.screen_w << "x" << c.screen_h << " mode " << int(c.mode));
        EXPECT_EQ(letterbox(c.screen_w, c.screen_h, kW, kH, c.mode), c.want);
    }
}

TEST(Letterbox, ScreenPointsMapToTheSampledPixelAndClampInTheBars) {
    const ScreenRect fit_1080{240, 0, 1440, 1080};    // 2.25 screen pixels a picture pixel
    const ScreenRect whole_1080{320, 60, 1280, 960};  // 2 screen pixels a picture pixel
    const ScreenRect small{27, 0, 266, 200};          // shrunk: about 0.42
    struct Case {
        const char* what;
        ScreenRect rect;
        int32_t x, y;
        PicturePoint want;
    };
    const Case cases[] = {
        {"fit: first screen pixel", fit_1080, 240, 0, {0, 0}},
        {"fit: centre of screen pixel 2 lies in picture pixel 1", fit_1080, 242, 2, {1, 1}},
        {"fit: screen centre", fit_1080, 960, 540, {320, 240}},
        {"fit: last screen pixel", fit_1080, 1679, 1079, {639, 479}},
        {"fit: left bar", fit_1080, 0, 500, {0, 222}},
        {"fit: right bar", fit_1080, 1919, 1079, {639, 479}},
        {"fit: off the screen", fit_1080, -30, 2000, {0, 479}},
        {"integer: first pixel", whole_1080, 320, 60, {0, 0}},
        {"integer: still the first pixel", whole_1080, 321, 61, {0, 0}},
        {"integer: the second", whole_1080, 322, 62, {1, 1}},
        {"integer: last pixel", whole_1080, 1599, 1019, {639, 479}},
        {"integer: bars above and right", whole_1080, 1600, 59, {639, 0}},
        {"shrunk: last screen pixel (some pixels are skipped)", small, 292, 199, {638, 478}},
        {"shrunk: screen centre", small, 160, 100, {321, 241}},
        {"empty rectangle", ScreenRect{}, 10, 10, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(screen_to_picture(c.rect, kW, kH, c.x, c.y), c.want);
    }
}

TEST(Letterbox, EveryPicturePixelIsShownOnAWholeFactor) {
    // Whole factors give every picture column the same number of screen columns.
    const ScreenRect rect = letterbox(1920, 1080, kW, kH, ScaleMode::Integer);
    int32_t counts[kW] = {};
    for (int32_t x = rect.x; x < rect.x + rect.w; ++x) {
        ++counts[screen_to_picture(rect, kW, kH, x, rect.y).x];
    }
    for (int32_t i = 0; i < kW; ++i) ASSERT_EQ(counts[i], 2) << "picture column " << i;
}

}  // namespace
}  // namespace quild::platform
