// Reading a presented surface back: RGB decoding and the per-frame hash.
#include <cstdio>
#include <cstring>

#include "core/content_hash.h"
#include "platform/headless/frame_sink.h"

namespace quild::platform {

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

int32_t row_bytes(int32_t display_mode) {
    // Picture bytes per row, without padding: 2560 in mode 0, 1920 in mode 1 and 1280 in mode 2.
    return display_mode == 0 ? kWidth * 4 : display_mode == 1 ? kWidth * 3 : kWidth * 2;
}

}  // namespace

void surface_row_to_rgb(const uint8_t* row, int32_t display_mode, uint8_t* rgb) {
    for (int32_t x = 0; x < kWidth; ++x, rgb += 3) {
        if (display_mode == 0 || display_mode == 1) {
            const uint8_t* p = row + x * (display_mode == 0 ? 4 : 3);
            // Surface bytes hold blue, green and red in that order; at 32 bits the fourth byte is
            // skipped.
            rgb[0] = p[2];
            rgb[1] = p[1];
            rgb[2] = p[0];
        } else {
            // 5-6-5: widen each field back to 8 bits, repeating its top bits.
            uint32_t v = uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8;
            uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
            // Example: r = 0x1F becomes 0xF8 | 0x07 = 0xFF, and r = 0x10 becomes 0x80 | 0x04 =
            // 0x84, so full intensity maps to 255.
            rgb[0] = uint8_t(r << 3 | r >> 2);
            rgb[1] = uint8_t(g << 2 | g >> 4);
            rgb[2] = uint8_t(b << 3 | b >> 2);
        }
    }
}

uint64_t surface_hash(const uint8_t* pixels, int32_t pitch, int32_t display_mode) {
    ContentHash h;
    const size_t bytes = size_t(row_bytes(display_mode));
    // Only the picture bytes of each row are hashed, so any padding that a wider pitch adds does
    // not change the hash.
    for (int32_t y = 0; y < kHeight; ++y) h.add_bytes(pixels + size_t(y) * size_t(pitch), bytes);
    return h.value;
}

uint64_t picture_hash(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    ContentHash h;
    // Here pitch counts 32-bit pixels, and each row contributes width * 4 bytes.
    for (int32_t y = 0; y < height; ++y)
        h.add_bytes(reinterpret_cast<const uint8_t*>(pixels + size_t(y) * size_t(pitch)),
                    size_t(width) * 4);
    return h.value;
}

bool HashSink::frame(const uint8_t* pixels, int32_t pitch, int32_t display_mode, uint64_t) {
    hashes_.push_back(surface_hash(pixels, pitch, display_mode));
    return true;
}

bool HashSink::picture(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                       uint64_t) {
    hashes_.push_back(picture_hash(pixels, width, height, pitch));
    return true;
}

bool FrameSink::picture(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                        uint64_t frame_index) {
    // A 640 x 480 picture is passed on as a mode-0 frame, with the pitch turned into bytes. Any
    // other size is refused after a message on stderr, and MemoryDisplay treats that refusal as a
    // failed output.
    if (width == kWidth && height == kHeight)
        return frame(reinterpret_cast<const uint8_t*>(pixels), pitch * 4, 0, frame_index);
    std::fprintf(stderr, "quild: this output of frames takes 640 x 480 pictures, not %d x %d\n",
                 width, height);
    return false;
}

}  // namespace quild::platform
