// The real-machine backend: an SDL2 window, the soundtrack through SDL audio
// (decoded by the media layer through platform/sound_stream.h), MIDI input
// through RtMidi.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_options.h"

namespace quild::platform {

std::unique_ptr<Platform> make_sdl_platform(const SdlOptions& options);

// Reads back the picture that flipping shows, as 640 x 480 pixels 0x00RRGGBB
// (the back buffer converted by the renderer, before any scaling to the
// window). False when `platform` is not the SDL backend, has no display or the
// renderer cannot draw into textures.
bool read_presented_frame(Platform& platform, std::vector<uint32_t>& pixels);

}  // namespace quild::platform
