/*
 * Wraps an SDL mono output device as an AudioPlayback whose samples come from a fill function and
 * pointer supplied by the caller. Each buffer SDL asks for is handed to that fill as a count of
 * floats, and open_sdl_playback returns the playback only once the device has opened.
 */
#include "platform/sdl/sdl_playback.h"

#include <SDL.h>

#include "platform/sdl/sdl_mono_device.h"

namespace quild::platform {

namespace {

constexpr int kRate = SdlMonoDevice::kRate;

class SdlPlayback final : public AudioPlayback {
  public:
    SdlPlayback(PlaybackFill fill, void* user) : fill_(fill), user_(user) {}

    bool open(const std::string& device, std::string& error) {
        return device_.open(device, false, &SdlPlayback::wanted, this, error);
    }

    double sample_rate() const override { return kRate; }
    size_t block_samples() const override { return device_.block_samples(); }
    void start() override { device_.start(); }

  private:
    // SDL gives a byte count but the fill gets floats, so 1920 bytes become 480 samples.
    static void wanted(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<SdlPlayback*>(user);
        self->fill_(self->user_, reinterpret_cast<float*>(stream), size_t(bytes) / sizeof(float));
    }

    PlaybackFill fill_;
    void* user_;
    SdlMonoDevice device_;  // last: closed before what its fill reads goes
};

}  // namespace

std::unique_ptr<AudioPlayback> open_sdl_playback(const std::string& device, PlaybackFill fill,
                                                 void* user, std::string& error) {
    auto playback = std::make_unique<SdlPlayback>(fill, user);
    if (!playback->open(device, error)) return nullptr;
    return playback;
}

}  // namespace quild::platform
