// One SDL audio device of 48 kHz float mono samples, input or output: the
// timecode quild hears or plays beside the soundtrack. Closing it (and the
// audio subsystem it started) is the destructor's work; an owner declares it
// after whatever its callback touches, so that it is closed first.
#pragma once

#include <SDL.h>

#include <string>

namespace quild::platform {

class SdlMonoDevice {
  public:
    static constexpr int kRate = 48000;
    static constexpr Uint16 kBlock = 480;  // 10 ms

    SdlMonoDevice() = default;
    ~SdlMonoDevice();
    SdlMonoDevice(const SdlMonoDevice&) = delete;
    SdlMonoDevice& operator=(const SdlMonoDevice&) = delete;

    // Opens `device` ("default": the system's own) for capture or playback;
    // `callback(user, ...)` runs on SDL's audio thread. SDL converts to what
    // the device takes; `block` samples a callback (0: kBlock). False with
    // `error` saying which device failed.
    bool open(const std::string& device, bool capture, SDL_AudioCallback callback, void* user,
              std::string& error, uint32_t block = 0);
    void start() { SDL_PauseAudioDevice(id_, 0); }
    // Samples per callback as the device was opened.
    size_t block_samples() const { return have_.samples; }

  private:
    SDL_AudioDeviceID id_ = 0;
    SDL_AudioSpec have_{};
    bool audio_started_ = false;
};

}  // namespace quild::platform
