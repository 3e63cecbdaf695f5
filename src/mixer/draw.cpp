// STUB: replaced by the drawing routines.
#include "mixer/draw.h"

namespace quild {
// Each of these four drawing calls returns at once and ignores its arguments, so neither the frame
// nor the image changes.
void blit_colour(uint32_t*, int32_t, int32_t, int32_t, int32_t, const Image&, int32_t, int32_t) {}
void blit_grey(uint32_t*, int32_t, int32_t, int32_t, int32_t, const Image&, int32_t, int32_t) {}
void blit_grey_keyed(uint32_t*, int32_t, int32_t, int32_t, int32_t, const Image&, int32_t, int32_t,
                     uint8_t) {}
void clear_target(uint32_t*) {}
}  // namespace quild
