// Decodes an mp3 file to 44,100 Hz interleaved stereo signed 16-bit samples.
//
// The output format is forced whatever the file holds: mono is doubled into
// both channels and other sample rates are resampled by mpg123. Gapless
// decoding is on and the file is scanned once at open, so `seek` lands on the
// exact sample frame (the encoder delay and padding are not counted).
// Not thread-safe: the owner serialises calls (the soundtrack player holds the
// audio lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct mpg123_handle_struct;

namespace quild::platform {

inline constexpr uint32_t kSoundtrackRate = 44100;
inline constexpr uint32_t kSoundtrackChannels = 2;
inline constexpr uint32_t kSoundtrackFrameBytes = 4;  // stereo, 16 bits per sample

class Mp3Decoder {
  public:
    Mp3Decoder() = default;
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // False (with a reason in `error()`) when the file is missing, unreadable
    // or not an mp3 that yields audio.
    bool open(const std::string& path);
    void close();
    bool is_open() const { return handle_ != nullptr; }

    // Moves to sample frame `frame` (frames of 4 bytes from the start).
    bool seek(uint64_t frame);
    // Fills up to `bytes` bytes (rounded down to whole frames); returns the
    // bytes written, 0 at the end of the stream or on a decoding error.
    size_t read(uint8_t* out, size_t bytes);

    const std::string& error() const { return error_; }

  private:
    mpg123_handle_struct* handle_ = nullptr;
    std::string error_;
};

}  // namespace quild::platform
