// A presented surface of known colours at each display depth, for the frame
// sinks' tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quild::test {

// One surface row per depth holding red, green, blue, white, and a dark grey
// whose 5-6-5 form must widen back (0x10 -> 0x10, 0x08 -> 0x08 in green).
inline std::vector<uint8_t> test_surface(int32_t mode, int32_t pitch) {
    std::vector<uint8_t> s(std::size_t(pitch) * 480, 0xEE);  // 0xEE marks padding
    const uint8_t rgb[5][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {16, 8, 16}};
    for (int32_t y = 0; y < 480; ++y) {
        for (int32_t x = 0; x < 640; ++x) {
            const uint8_t* c = rgb[(x + y) % 5];
            uint8_t* p = s.data() + std::size_t(y) * pitch;
            if (mode == 0) {
                p += x * 4;
                p[0] = c[2], p[1] = c[1], p[2] = c[0], p[3] = 0;
            } else if (mode == 1) {
                p += x * 3;
                p[0] = c[2], p[1] = c[1], p[2] = c[0];
            } else {
                uint16_t v = uint16_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3));
                p[x * 2] = uint8_t(v), p[x * 2 + 1] = uint8_t(v >> 8);
            }
        }
    }
    return s;
}

}  // namespace quild::test
