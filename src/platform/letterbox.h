// Where a picture goes on a larger (or smaller) screen, and back.
//
// The picture keeps its shape and sits centred, with black bars on the two
// sides that are left over. `Fit` scales by the largest factor that fits,
// whole or not; `Integer` by the largest whole factor that fits, which keeps
// every picture pixel the same number of screen pixels wide and tall (a
// smaller picture, wider bars). A screen too small for a whole factor of 1
// gets `Fit`, so the whole picture always shows.
#pragma once

#include <cstdint>

namespace quild::platform {

enum class ScaleMode : uint8_t { Fit, Integer };

struct ScreenRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct PicturePoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const PicturePoint&) const = default;
};

// The rectangle the picture fills on a screen of `screen_w` x `screen_h`
// pixels. An empty screen or picture gives an empty rectangle.
ScreenRect letterbox(int32_t screen_w, int32_t screen_h, int32_t picture_w, int32_t picture_h,
                     ScaleMode mode);

// The picture pixel shown at screen point (x, y) of a picture placed at
// `rect`: the one nearest-neighbour sampling draws there. A point in the bars
// or off the screen gives the nearest edge pixel.
PicturePoint screen_to_picture(const ScreenRect& rect, int32_t picture_w, int32_t picture_h,
                               int32_t x, int32_t y);

}  // namespace quild::platform
