/*
 * Draws ten 640 x 360 test-card pictures and writes each into a directory as a TGA file.
 * card_pixel works out one pixel's colour from its position and the picture number: a white border
 * first, then a white ball, then colour bars in the upper three fifths and a grey ramp below.
 * write_clip_card fills an image with card_pixel, encodes it and writes it, stopping at the first
 * picture that cannot be written.
 */
#include "clip_card.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "resources/image.h"
#include "resources/image_encode.h"

namespace manual {
namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;
constexpr int32_t kPictures = 10;

// Colour bars at 75 %: white, yellow, cyan, green, magenta, red, blue.
constexpr uint32_t kBars[] = {0xBFBFBF, 0xBFBF00, 0x00BFBF, 0x00BF00, 0xBF00BF, 0xBF0000, 0x0000BF};

uint32_t card_pixel(int32_t x, int32_t y, int32_t picture) {
    // A white frame two pixels wide shows where the picture ends.
    if (x < 2 || y < 2 || x >= kWidth - 2 || y >= kHeight - 2) return 0xFFFFFF;
    // A white ball that moves right a step each picture.
    const int32_t dx = x - (80 + 52 * picture), dy = y - 110;
    // The ball has radius 34 and is centred at y 110 and x 80 + 52 x picture. For picture 9 the
    // centre is at x 548, so the ball covers x 514 to 582 and stays inside the border.
    if (dx * dx + dy * dy <= 34 * 34) return 0xFFFFFF;
    // The bars fill rows 0 to 215 (360 x 3 / 5 = 216). The index x x 7 / 640 runs from 0 to 6; for
    // example x 639 gives 4473 / 640 = 6, the blue bar.
    if (y < kHeight * 3 / 5) return kBars[x * 7 / kWidth];
    // The grey runs from 0 at x 0 to 255 at x 639 and is copied into all three channels.
    const auto grey = uint32_t(x * 255 / (kWidth - 1));
    return grey << 16 | grey << 8 | grey;
}

}  // namespace

bool write_clip_card(const std::string& dir) {
    for (int32_t picture = 0; picture < kPictures; ++picture) {
        quild::Image card;
        card.kind = quild::kImageColour;
        card.width = kWidth;
        card.height = kHeight;
        card.colour.resize(size_t(kWidth) * kHeight);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                card.colour[size_t(y) * kWidth + size_t(x)] = card_pixel(x, y, picture);
        const std::vector<uint8_t> tga = quild::encode_tga(card);
        char path[4096];
        std::snprintf(path, sizeof path, "%s/card_%02d.tga", dir.c_str(), int(picture));
        std::FILE* f = std::fopen(path, "wb");
        if (f == nullptr) return false;
        const bool ok = std::fwrite(tga.data(), 1, tga.size(), f) == tga.size();
        // The file is closed even after a short write, and a failure of either the write or the
        // close gives false.
        if (std::fclose(f) != 0 || !ok) return false;
    }
    return true;
}

}  // namespace manual
