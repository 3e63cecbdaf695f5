// An SDL audio output device as a playback: 48 kHz mono float samples made by
// the caller's fill on SDL's audio thread, in blocks of 10 ms.
#pragma once

#include <memory>
#include <string>

#include "platform/playback.h"

namespace quild::platform {

// Opens `device` (a name SDL lists, or "default"), paused until start(). Null
// with the reason in `error` when it cannot.
std::unique_ptr<AudioPlayback> open_sdl_playback(const std::string& device, PlaybackFill fill,
                                                 void* user, std::string& error);

}  // namespace quild::platform
