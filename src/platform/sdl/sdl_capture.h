// An SDL audio input device as a capture: 48 kHz mono float samples, handed
// from SDL's audio thread to the engine thread through a ring of two seconds.
#pragma once

#include <memory>
#include <string>

#include "platform/capture.h"

namespace quild::platform {

// Opens `device` (a name SDL lists, or "default"), silent until start(), in
// blocks of `block_samples` (0: 10 ms). Null with the reason in `error` when
// it cannot.
std::unique_ptr<AudioCapture> open_sdl_capture(const std::string& device, uint32_t block_samples,
                                               std::string& error);

}  // namespace quild::platform
