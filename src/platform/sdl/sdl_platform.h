// The real-machine backend: SDL2 window and audio, mpg123 decoding, RtMidi input.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace quild::platform {

struct SdlOptions {
    bool window = false;           // a window instead of full screen
    int32_t preferred_depth = 32;  // the depth asked for first (32, 24 or 16)
    bool message_boxes = true;     // false: set-up failures go to stderr only (tests)
};

std::unique_ptr<Platform> make_sdl_platform(const SdlOptions& options);

// Reads back what the last flip put on screen, as 640 x 480 pixels 0x00RRGGBB
// (the renderer's output scaled back to the logical size). False when
// `platform` is not the SDL backend or has no display.
bool read_presented_frame(Platform& platform, std::vector<uint32_t>& pixels);

}  // namespace quild::platform
