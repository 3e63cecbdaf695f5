// Test helper: in-memory images of a given kind and size whose pixels come
// from a function of (x, y), row by row from the top.
//
//   const Image ramp = quild::test::make_grey(640, 480, [](int32_t x, int32_t) {
//       return uint8_t(x);
//   });
#pragma once

#include <cstdint>
#include <functional>

#include "resources/image.h"

namespace quild::test {

inline Image make_grey(int32_t w, int32_t h, const std::function<uint8_t(int32_t, int32_t)>& f) {
    Image im;
    im.kind = kImageGrey;
    im.width = w;
    im.height = h;
    im.grey.resize(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) im.grey[size_t(y) * w + x] = f(x, y);
    return im;
}

inline Image make_colour(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& f) {
    Image im;
    im.kind = kImageColour;
    im.width = w;
    im.height = h;
    im.colour.resize(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) im.colour[size_t(y) * w + x] = f(x, y);
    return im;
}

}  // namespace quild::test
