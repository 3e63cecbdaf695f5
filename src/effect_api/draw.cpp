// Block copies of loaded images into a 640 x 480 target, and the clear.
//
// The three block copies share one clipping routine. Clipping runs in a fixed
// order (image size for -1, reject off-screen blocks, clip left/top, clip to the
// image, reject empty blocks, clip right/bottom) so that every caller sees the
// same cut for the same arguments. Arithmetic is done in 64 bits so extreme
// arguments cannot overflow. A negative source start after the left/top clip,
// or an image whose pixel store does not match its kind and size, draws nothing.
#include "effect_api/draw.h"

#include <cstring>

#include "core/frame.h"
#include "core/vector_paths.h"
#include "effect_api/pixel_kernels.h"

namespace quild {
namespace {

struct Block {
    int64_t x, y, w, h, sx, sy;
};

// Returns false when nothing is to be drawn; otherwise `b` is the clipped block.
bool clip_block(Block& b, int64_t image_w, int64_t image_h) {
    if (b.w == -1) b.w = image_w;
    if (b.h == -1) b.h = image_h;
    if (b.x + b.w < 0 || b.x >= kFrameWidth || b.y + b.h < 0 || b.y >= kFrameHeight || b.w <= 0 ||
        b.h <= 0)
        return false;
    if (b.x < 0) {
        b.sx -= b.x;
        b.w += b.x;
        b.x = 0;
    }
    if (b.y < 0) {
        b.sy -= b.y;
        b.h += b.y;
        b.y = 0;
    }
    if (b.sx < 0 || b.sy < 0) return false;
    if (b.sx + b.w > image_w) b.w = image_w - b.sx;
    if (b.sy + b.h > image_h) b.h = image_h - b.sy;
    if (b.sx > image_w || b.sy > image_h || b.w <= 0 || b.h <= 0) return false;
    if (b.x + b.w > kFrameWidth - 1) b.w = kFrameWidth - b.x;
    if (b.y + b.h > kFrameHeight - 1) b.h = kFrameHeight - b.y;
    return true;
}

bool grey_ok(const Image& image) {
    return image.width > 0 && image.height > 0 &&
           image.grey.size() >= size_t(image.width) * size_t(image.height);
}

bool colour_ok(const Image& image) {
    return image.width > 0 && image.height > 0 &&
           image.colour.size() >= size_t(image.width) * size_t(image.height);
}

}  // namespace

void blit_colour(uint32_t* target, int32_t x, int32_t y, int32_t w, int32_t h, const Image& image,
                 int32_t sx, int32_t sy) {
    if (!colour_ok(image)) return;
    Block b{x, y, w, h, sx, sy};
    if (!clip_block(b, image.width, image.height)) return;
    const uint32_t* src = image.colour.data() + b.sy * image.width + b.sx;
    uint32_t* dst = target + b.y * kFrameWidth + b.x;
    const size_t bytes = size_t(b.w) * sizeof(uint32_t);
    for (int64_t r = 0; r < b.h; ++r) {
        std::memcpy(dst, src, bytes);
        src += image.width;
        dst += kFrameWidth;
    }
}

void blit_grey(uint32_t* target, int32_t x, int32_t y, int32_t w, int32_t h, const Image& image,
               int32_t sx, int32_t sy) {
    if (!grey_ok(image)) return;
    Block b{x, y, w, h, sx, sy};
    if (!clip_block(b, image.width, image.height)) return;
    const uint8_t* src = image.grey.data() + b.sy * image.width + b.sx;
    uint32_t* dst = target + b.y * kFrameWidth + b.x;
    grey_block({dst, src, b.w, b.h, kFrameWidth, image.width}, drawing_path());
}

void blit_grey_keyed(uint32_t* target, int32_t x, int32_t y, int32_t w, int32_t h,
                     const Image& image, int32_t sx, int32_t sy, uint8_t key) {
    if (!grey_ok(image)) return;
    Block b{x, y, w, h, sx, sy};
    if (!clip_block(b, image.width, image.height)) return;
    const uint8_t* src = image.grey.data() + b.sy * image.width + b.sx;
    uint32_t* dst = target + b.y * kFrameWidth + b.x;
    keyed_grey_block({dst, src, b.w, b.h, kFrameWidth, image.width}, key, drawing_path());
}

void clear_target(uint32_t* target) {
    for (int32_t row = 0; row < kFrameHeight; ++row) {
        std::memset(target + size_t(row) * kFrameWidth, 0, kFrameWidth * sizeof(uint32_t));
    }
}

}  // namespace quild
