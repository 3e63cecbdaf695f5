// Plays the soundtrack through SDL audio, decoding on demand in the audio
// callback (the decoder is a SoundStream from the media layer).
//
// `init` opens the default output device at the given rate, stereo 16-bit
// (SDL converts when the hardware wants something else) and leaves it paused;
// `start` lets the device run (silence until a stream plays); `play` restarts
// the stream from its beginning; `set_position` moves it to a byte offset of
// decoded audio (4 bytes per sample frame). Everything that touches the stream
// runs under the device's audio lock, so the callback never sees a half-done
// seek.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/sound_stream.h"

namespace quild::platform {

class SoundtrackPlayer final : public Audio {
  public:
    SoundtrackPlayer() = default;
    ~SoundtrackPlayer() override;
    SoundtrackPlayer(const SoundtrackPlayer&) = delete;
    SoundtrackPlayer& operator=(const SoundtrackPlayer&) = delete;

    bool init(uint32_t frequency) override;
    bool open_stream(const std::string& path) override;
    void start() override;
    void play() override;
    void set_position(uint32_t byte_position) override;
    void free() override;

    const std::string& error() const { return error_; }

  private:
    static void fill(void* user, uint8_t* out, int length);

    uint32_t device_ = 0;  // SDL_AudioDeviceID; 0 when not open
    bool audio_subsystem_ = false;
    std::unique_ptr<SoundStream> stream_;
    bool playing_ = false;  // guarded by the audio lock
    std::string error_;
};

}  // namespace quild::platform
