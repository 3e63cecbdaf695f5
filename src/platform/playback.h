// Sound to an audio output device of its own, beside the soundtrack: a signal
// made on the device's thread as the device asks for it (LTC timecode).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quild::platform {

// Fills `count` mono samples (-1..1) that the device plays next. Runs on the
// device's thread; must not block or allocate.
using PlaybackFill = void (*)(void* user, float* out, size_t count);

class AudioPlayback {
  public:
    virtual ~AudioPlayback() = default;
    virtual double sample_rate() const = 0;
    // Samples the device asks for at a time: about how far ahead of the
    // sound heard a fill is made.
    virtual size_t block_samples() const = 0;
    // The device starts asking (it is opened paused).
    virtual void start() = 0;
};

}  // namespace quild::platform
