// The real-machine backend: SDL2 window and audio (the soundtrack decoded by
// platform/audio), RtMidi input.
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
    bool virtual_midi_port = false;  // also offer an input port "quild" to other programs
};

std::unique_ptr<Platform> make_sdl_platform(const SdlOptions& options);

// Reads back the picture that flipping shows, as 640 x 480 pixels 0x00RRGGBB
// (the back buffer converted by the renderer, before any scaling to the
// window). False when `platform` is not the SDL backend, has no display or the
// renderer cannot draw into textures.
bool read_presented_frame(Platform& platform, std::vector<uint32_t>& pixels);

}  // namespace quild::platform
