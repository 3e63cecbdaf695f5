// The soundtrack of the default show: drums, bass and pads synthesised from
// the section table at 44,100 Hz, stereo, 16-bit, and its MP3 encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace showkit {

inline constexpr int kSampleRate = 44100;

// Interleaved stereo samples (left, right) for the first `ms` milliseconds of
// the show (the whole show when ms < 0). Deterministic.
std::vector<int16_t> synthesize(int ms = -1);

// Loudness per 50 ms window, scaled so that the loudest window is 1.
std::vector<float> loudness_per_50ms(const std::vector<int16_t>& stereo);

// Encodes interleaved stereo samples as MP3 (libmp3lame, 160 kbit/s CBR).
// Empty on failure.
std::vector<uint8_t> encode_mp3(const std::vector<int16_t>& stereo);

}  // namespace showkit
