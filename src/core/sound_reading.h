// What the show hears in one block of sound: the reading a sound analyser
// makes (media/listen/) and the map's sound rules read (events/sound_match.h).
#pragma once

#include <cstdint>

namespace quild {

inline constexpr int32_t kSoundBands = 8;

struct SoundReading {
    float level = 0;                // RMS, 0..1 over -60..0 dBFS
    float bands[kSoundBands] = {};  // 20 Hz-16 kHz in 8 log-spaced bands, 0..1 over -60..0 dB
    float tempo = 0;                // BPM; 0 until a tempo is found
    uint8_t onset = 0;              // an onset begins in this block
    uint8_t beat = 0;               // a beat falls in this block
};

}  // namespace quild
