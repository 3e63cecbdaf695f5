// Drawing routines shared by effects, the deck model and the start-up image.
//
// Each draws into `target`, a 640 x 480 frame with 640 pixels per row (for an
// effect, the target of its call). Block copies clip against the frame and the image.
// Width or height -1 means the image's own width or height.
#pragma once

#include <cstdint>

#include "resources/image.h"

namespace quild {

void blit_colour(uint32_t* target, int32_t x, int32_t y, int32_t w, int32_t h, const Image& image,
                 int32_t sx, int32_t sy);
void blit_grey(uint32_t* target, int32_t x, int32_t y, int32_t w, int32_t h, const Image& image,
               int32_t sx, int32_t sy);
void blit_grey_keyed(uint32_t* target, int32_t x, int32_t y, int32_t w, int32_t h,
                     const Image& image, int32_t sx, int32_t sy, uint8_t key);
void clear_target(uint32_t* target);

}  // namespace quild
