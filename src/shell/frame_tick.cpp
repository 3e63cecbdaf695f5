// STUB: replaced by the frame tick.
#include "shell/shell.h"

namespace quild {
void frame_tick(Engine&, uint8_t*, int32_t) {}
void present_frame(const uint32_t*, uint8_t*, int32_t, int32_t) {}
void drain_midi_queue(Engine&) {}
}  // namespace quild
