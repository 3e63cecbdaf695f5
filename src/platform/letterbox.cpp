#include "platform/letterbox.h"

#include <algorithm>

namespace quild::platform {

namespace {

// The picture pixel whose screen span [offset + i * span / n, ...) holds the
// centre of screen pixel `at`, clamped to [0, n).
int32_t sample(int32_t at, int32_t offset, int32_t span, int32_t n) {
    if (span <= 0 || n <= 0) return 0;
    const int64_t twice_from_edge = 2 * (int64_t(at) - offset) + 1;
    if (twice_from_edge < 0) return 0;
    const int64_t i = twice_from_edge * n / (2 * int64_t(span));
    return int32_t(std::min<int64_t>(i, n - 1));
}

}  // namespace

ScreenRect letterbox(int32_t screen_w, int32_t screen_h, int32_t picture_w, int32_t picture_h,
                     ScaleMode mode) {
    if (screen_w <= 0 || screen_h <= 0 || picture_w <= 0 || picture_h <= 0) return {};
    int64_t w = 0;
    int64_t h = 0;
    const int32_t whole = std::min(screen_w / picture_w, screen_h / picture_h);
    if (mode == ScaleMode::Integer && whole >= 1) {
        w = int64_t(picture_w) * whole;
        h = int64_t(picture_h) * whole;
    } else if (int64_t(screen_w) * picture_h > int64_t(screen_h) * picture_w) {
        // Wider than the picture: full height, bars left and right.
        h = screen_h;
        w = int64_t(screen_h) * picture_w / picture_h;
    } else {
        // Taller (or the same shape): full width, bars above and below.
        w = screen_w;
        h = int64_t(screen_w) * picture_h / picture_w;
    }
    return {int32_t((screen_w - w) / 2), int32_t((screen_h - h) / 2), int32_t(w), int32_t(h)};
}

PicturePoint screen_to_picture(const ScreenRect& rect, int32_t picture_w, int32_t picture_h,
                               int32_t x, int32_t y) {
    return {sample(x, rect.x, rect.w, picture_w), sample(y, rect.y, rect.h, picture_h)};
}

}  // namespace quild::platform
