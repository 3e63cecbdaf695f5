/*
 * Drives SDL audio output for a SoundStream. init opens the default device paused, with fill as
 * its callback. The other calls change the stream or the playing flag under the device's audio
 * lock, so the callback sees each change whole. The callback reads decoded bytes while playing and
 * pads the rest with silence, and free closes the device before dropping the stream.
 */
#include "platform/sdl/soundtrack_player.h"

#include <SDL.h>

#include <cstring>

namespace quild::platform {

namespace {

// A scoped audio lock. With no device open (id 0) there is no callback to exclude, so it does
// nothing.
class AudioLock {
  public:
    explicit AudioLock(SDL_AudioDeviceID device) : device_(device) {
        if (device_ != 0) SDL_LockAudioDevice(device_);
    }
    ~AudioLock() {
        if (device_ != 0) SDL_UnlockAudioDevice(device_);
    }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;

  private:
    SDL_AudioDeviceID device_;
};

}  // namespace

SoundtrackPlayer::~SoundtrackPlayer() {
    free();
}

bool SoundtrackPlayer::init(uint32_t frequency) {
    // Releases any earlier device and subsystem first, so init can be called again.
    free();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error_ = SDL_GetError();
        return false;
    }
    audio_subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(frequency);
    want.format = AUDIO_S16LSB;
    want.channels = 2;  // the stream is stereo
    want.samples = 1024;
    want.callback = &SoundtrackPlayer::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device really takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error_ = SDL_GetError();
        free();
        return false;
    }
    return true;
}

bool SoundtrackPlayer::open_stream(const std::string& path) {
    AudioLock lock(device_);
    // Playing stops before the stream is replaced, so the callback never reads it mid-swap, and a
    // failed open leaves no stream for play to start.
    playing_ = false;
    stream_ = open_sound_stream(path, error_);
    return stream_ != nullptr;
}

void SoundtrackPlayer::start() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void SoundtrackPlayer::play() {
    AudioLock lock(device_);
    if (stream_ == nullptr) return;
    stream_->set_position(0);
    playing_ = true;
}

void SoundtrackPlayer::set_position(uint32_t byte_position) {
    AudioLock lock(device_);
    if (stream_ == nullptr) return;
    if (!stream_->set_position(byte_position)) {
        playing_ = false;  // past the end: nothing left to play
    }
}

void SoundtrackPlayer::free() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a running callback
        device_ = 0;
    }
    // The stream goes only after the device is closed, so no callback can still be reading it.
    stream_.reset();
    playing_ = false;
    if (audio_subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio_subsystem_ = false;
    }
}

// Runs on SDL's audio thread with the audio lock held.
void SoundtrackPlayer::fill(void* user, uint8_t* out, int length) {
    auto* self = static_cast<SoundtrackPlayer*>(user);
    const size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
    size_t done = 0;
    if (self->playing_) {
        done = self->stream_->read(out, wanted);
        if (done < wanted) self->playing_ = false;  // the soundtrack has ended
    }
    // Whatever the stream did not give is silence: asked for 4096 bytes with 1000 read, the last
    // 3096 are zeroed and playback stops.
    std::memset(out + done, 0, wanted - done);
}

}  // namespace quild::platform
