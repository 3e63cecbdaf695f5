// Presentation: the 32-bit frame buffer into a back buffer of 32, 24 or 16 bits.
// The surface's own pixel format is not consulted: 24-bit output is always
// blue, green, red and 16-bit output is always 5-6-5. Bytes past the 640
// pixels of a row (pitch padding) are never written.
#include <cstring>

#include "core/frame.h"
#include "shell/shell.h"

namespace quild {

namespace {

void present_32(const uint8_t* src, uint8_t* dst, int32_t surface_pitch) {
    std::size_t pitch = std::size_t(surface_pitch >> 2) * 4;
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        std::memcpy(dst + y * pitch, src + std::size_t(y) * kFrameWidth * 4, kFrameWidth * 4);
    }
}

void present_24(const uint8_t* src, uint8_t* dst, int32_t surface_pitch) {
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        uint8_t* out = dst + std::size_t(y) * std::size_t(surface_pitch);
        for (int32_t x = 0; x < kFrameWidth; ++x, src += 4, out += 3) {
            out[0] = src[0];
            out[1] = src[1];
            out[2] = src[2];
        }
    }
}

void present_16(const uint8_t* src, uint8_t* dst, int32_t surface_pitch) {
    for (int32_t y = 0; y < kFrameHeight; ++y) {
        uint8_t* out = dst + std::size_t(y) * std::size_t(surface_pitch);
        for (int32_t x = 0; x < kFrameWidth; ++x, src += 4, out += 2) {
            uint8_t blue = src[0], green = src[1], red = src[2];
            out[0] = uint8_t(((green & 0xFC) << 3) | (blue >> 3));
            out[1] = uint8_t((red & 0xF8) | (green >> 5));
        }
    }
}

}  // namespace

void present_frame(const uint32_t* frame, uint8_t* surface, int32_t display_mode,
                   int32_t surface_pitch) {
    const auto* src = reinterpret_cast<const uint8_t*>(frame);
    switch (display_mode) {
        case 0:
            present_32(src, surface, surface_pitch);
            break;
        case 1:
            present_24(src, surface, surface_pitch);
            break;
        case 2:
            present_16(src, surface, surface_pitch);
            break;
        default:
            break;
    }
}

}  // namespace quild
