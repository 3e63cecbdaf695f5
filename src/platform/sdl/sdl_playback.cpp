#include "platform/sdl/sdl_playback.h"

#include <SDL.h>

namespace quild::platform {

namespace {

constexpr int kRate = 48000;
constexpr Uint16 kBlock = 480;  // 10 ms

class SdlPlayback final : public AudioPlayback {
  public:
    SdlPlayback(PlaybackFill fill, void* user) : fill_(fill), user_(user) {}
    ~SdlPlayback() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(const std::string& device, std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("cannot start SDL audio: ") + SDL_GetError();
            return false;
        }
        audio_started_ = true;
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = kBlock;
        want.callback = &SdlPlayback::wanted;
        want.userdata = this;
        const char* name = device == "default" ? nullptr : device.c_str();
        // SDL converts to what the device takes: the fill always sees 48 kHz mono.
        device_ = SDL_OpenAudioDevice(name, 0, &want, &have_, 0);
        if (device_ == 0) {
            error = "cannot open the audio output " + device + ": " + SDL_GetError();
            return false;
        }
        return true;
    }

    double sample_rate() const override { return kRate; }
    size_t block_samples() const override { return have_.samples; }
    void start() override { SDL_PauseAudioDevice(device_, 0); }

  private:
    static void wanted(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<SdlPlayback*>(user);
        self->fill_(self->user_, reinterpret_cast<float*>(stream), size_t(bytes) / sizeof(float));
    }

    PlaybackFill fill_;
    void* user_;
    SDL_AudioSpec have_{};
    SDL_AudioDeviceID device_ = 0;
    bool audio_started_ = false;
};

}  // namespace

std::unique_ptr<AudioPlayback> open_sdl_playback(const std::string& device, PlaybackFill fill,
                                                 void* user, std::string& error) {
    auto playback = std::make_unique<SdlPlayback>(fill, user);
    if (!playback->open(device, error)) return nullptr;
    return playback;
}

}  // namespace quild::platform
