/*
 * Opens and closes one SDL audio device for float mono at kRate. It starts SDL's audio subsystem
 * on open and stops it in the destructor.
 */
#include "platform/sdl/sdl_mono_device.h"

namespace quild::platform {

SdlMonoDevice::~SdlMonoDevice() {
    if (id_ != 0) SDL_CloseAudioDevice(id_);
    if (audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlMonoDevice::open(const std::string& device, bool capture, SDL_AudioCallback callback,
                         void* user, std::string& error, uint32_t block) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("cannot start SDL audio: ") + SDL_GetError();
        return false;
    }
    // This is set before the device opens, so the destructor quits the subsystem even when opening
    // fails.
    audio_started_ = true;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    // samples is 16 bits, so a block of 0 or over 65535 falls back to kBlock: 70000 gives 480.
    want.samples = block > 0 && block <= 0xFFFF ? Uint16(block) : kBlock;
    want.callback = callback;
    want.userdata = user;
    const char* name = device == "default" ? nullptr : device.c_str();
    id_ = SDL_OpenAudioDevice(name, capture ? 1 : 0, &want, &have_, 0);
    if (id_ == 0) {
        error = std::string("cannot open the audio ") + (capture ? "input " : "output ") + device +
                ": " + SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace quild::platform
