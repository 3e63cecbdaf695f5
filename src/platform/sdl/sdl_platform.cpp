// The SDL backend's drivers, owned together: the clock's message loop reads
// SDL's one event queue for the display (window events) and the input driver
// (keys and mouse).
#include "platform/sdl/sdl_platform.h"

#include "platform/sdl/midi_inputs.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/soundtrack_player.h"

namespace quild::platform {

namespace {

class SdlPlatform final : public Platform {
  public:
    explicit SdlPlatform(const SdlOptions& options)
        : display_(options),
          input_(display_),
          clock_(display_, input_),
          midi_(options.virtual_midi_port, options.midi_system) {
        attach(display_, clock_, {&audio_, &midi_, &input_});
    }

    SdlDisplay& sdl_display() { return display_; }

  private:
    // Destroyed from the last: the sound and MIDI stop, then the timer, then
    // the window and SDL's video go.
    SdlDisplay display_;
    SdlInput input_;
    SdlClock clock_;
    MidiInputs midi_;
    SoundtrackPlayer audio_;
};

}  // namespace

std::unique_ptr<Platform> make_sdl_platform(const SdlOptions& options) {
    return std::make_unique<SdlPlatform>(options);
}

bool read_presented_frame(Platform& platform, std::vector<uint32_t>& pixels) {
    auto* sdl = dynamic_cast<SdlPlatform*>(&platform);
    return sdl != nullptr && sdl->sdl_display().read_presented(pixels);
}

}  // namespace quild::platform
