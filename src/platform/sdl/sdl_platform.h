// The real-machine backend: SDL2 window and audio, mpg123 decoding, RtMidi input.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace quild::platform {

struct SdlOptions {
    bool window = false;          // a window instead of full screen
    int32_t preferred_depth = 32; // the depth asked for first (32, 24 or 16)
};

std::unique_ptr<Platform> make_sdl_platform(const SdlOptions& options);

}  // namespace quild::platform
