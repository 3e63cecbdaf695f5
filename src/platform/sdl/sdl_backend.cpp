// The SDL backend's entry in the program's list of backends.
#include <cstdlib>
#include <memory>

#include "platform/backend.h"
#include "platform/sdl/sdl_capture.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_playback.h"

namespace quild::platform {

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// SDL needs an X11 or Wayland display, or a video driver named explicitly
// (e.g. offscreen or KMS/DRM).
const char* sdl_unavailable() {
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return nullptr;
    return "no display available";
}

std::unique_ptr<Platform> open_sdl(const BackendSettings& settings) {
    SdlOptions options;
    options.window = settings.window;
    options.scale = settings.scale;
    options.display = settings.display;
    options.preferred_depth = settings.preferred_depth;
    options.virtual_midi_port = settings.virtual_midi_port;
    options.midi_system = settings.midi_system;
    options.outputs = settings.outputs;
    return make_sdl_platform(options);
}

}  // namespace

extern const Backend backend_sdl = {
    "sdl", true, sdl_unavailable, open_sdl, open_sdl_capture, open_sdl_playback};

}  // namespace quild::platform
