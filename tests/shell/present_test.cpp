/*
 * Checks present_frame, which copies a frame buffer of 24-bit pixels into a surface in one of
 * three pixel modes at a given row pitch. Each surface starts filled with a padding byte, so any
 * byte left unwritten can be told apart from output.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/frame.h"
#include "shell/shell.h"

namespace quild {
namespace {

constexpr uint8_t kPadding = 0xA5;

struct Case {
    const char* name;
    // Mode 0 writes 4 bytes per pixel, mode 1 writes 3 and mode 2 writes 2, each low byte first.
    int32_t mode;
    int32_t pitch;
    uint32_t pixel;                 // every frame-buffer pixel
    std::vector<uint8_t> expected;  // the bytes of one surface pixel
};

TEST(PresentFrame, ConvertsEveryPixelAndLeavesPitchPaddingUntouched) {
    // In mode 2, 0x00F80000 gives (0xF8 >> 3) << 11 = 0xF800, stored as {0x00, 0xF8}. Green 0x04
    // gives (4 >> 2) << 5 = 0x20. The low 3 bits of red and blue and the low 2 bits of green are
    // dropped.
    const Case cases[] = {
        {"32-bit copy", 0, 2560, 0x00123456, {0x56, 0x34, 0x12, 0x00}},
        {"32-bit padded", 0, 4096, 0x00ABCDEF, {0xEF, 0xCD, 0xAB, 0x00}},
        {"24-bit pure red", 1, 1920, 0x00FF0000, {0, 0, 255}},
        {"24-bit padded 2048", 1, 2048, 0x00102030, {0x30, 0x20, 0x10}},
        {"16-bit white", 2, 1280, 0x00FFFFFF, {0xFF, 0xFF}},
        {"16-bit green 0x04", 2, 1280, 0x00000400, {0x20, 0x00}},
        {"16-bit padded", 2, 1536, 0x00F80000, {0x00, 0xF8}},
        {"16-bit low bits dropped", 2, 1280, 0x00070307, {0x00, 0x00}},
    };
    std::vector<uint32_t> frame(kFramePixels);
    for (const Case& c : cases) {
        std::fill(frame.begin(), frame.end(), c.pixel);
        // A pitch above 640 times the bytes per pixel leaves bytes at each row's end that must
        // keep the padding value.
        std::vector<uint8_t> surface(std::size_t(c.pitch) * kFrameHeight, kPadding);
        present_frame(frame.data(), surface.data(), c.mode, c.pitch);
        const std::size_t bytes = c.expected.size();
        int32_t wrong_pixels = 0, touched_padding = 0;
        for (int32_t y = 0; y < kFrameHeight; ++y) {
            const uint8_t* row = surface.data() + std::size_t(y) * c.pitch;
            for (int32_t x = 0; x < kFrameWidth; ++x) {
                for (std::size_t b = 0; b < bytes; ++b) {
                    // Counts mismatched bytes rather than pixels; only zero matters.
                    if (row[x * bytes + b] != c.expected[b]) ++wrong_pixels;
                }
            }
            for (std::size_t i = kFrameWidth * bytes; i < std::size_t(c.pitch); ++i) {
                if (row[i] != kPadding) ++touched_padding;
            }
        }
        EXPECT_EQ(wrong_pixels, 0) << c.name;
        EXPECT_EQ(touched_padding, 0) << c.name;
    }
}

TEST(PresentFrame, KeepsPixelPositionsAndIgnoresUnknownModes) {
    std::vector<uint32_t> frame(kFramePixels);
    // Pixels get differing 24-bit values, so a pixel written to the wrong place shows up.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    std::vector<uint8_t> surface(std::size_t(2048) * kFrameHeight, kPadding);
    present_frame(frame.data(), surface.data(), 1, 2048);
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {321, 200}}) {
        uint32_t p = frame[std::size_t(y) * kFrameWidth + x];
        const uint8_t* out = surface.data() + std::size_t(y) * 2048 + x * 3;
        // Rebuilds the pixel from its three surface bytes, low byte first.
        EXPECT_EQ(out[0] | out[1] << 8 | out[2] << 16, int(p)) << x << "," << y;
    }

    std::vector<uint8_t> untouched(std::size_t(2560) * kFrameHeight, kPadding);
    // Mode 3 is no known mode, so every byte must still hold the padding.
    present_frame(frame.data(), untouched.data(), 3, 2560);
    EXPECT_EQ(std::count(untouched.begin(), untouched.end(), kPadding), long(untouched.size()));
}

}  // namespace
}  // namespace quild
