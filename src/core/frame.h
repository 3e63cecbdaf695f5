// Frame geometry and pixel helpers shared by every subsystem.
//
// A frame is 640 x 480 32-bit pixels, row-major, top row first. A pixel is the
// little-endian word 0x00RRGGBB (bytes blue, green, red, then a byte written 0).
// Scratch frames and deck buffers carry one spare row (640 x 481).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quild {

inline constexpr int32_t kFrameWidth = 640;
inline constexpr int32_t kFrameHeight = 480;
inline constexpr std::size_t kFramePixels = std::size_t(kFrameWidth) * kFrameHeight;
inline constexpr std::size_t kSpareFramePixels = std::size_t(kFrameWidth) * (kFrameHeight + 1);

// grey(v): the pixel whose blue, green and red bytes are all v.
constexpr uint32_t grey(uint8_t v) { return uint32_t(v) * 0x010101u; }

}  // namespace quild
