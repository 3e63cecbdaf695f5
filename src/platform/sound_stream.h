// The soundtrack as an audio device plays it: decoded to 44,100 Hz
// interleaved stereo signed 16-bit, positioned in bytes of that audio
// (176,400 a second, as the shell positions its music).
//
// The device pulls it on its own thread and serialises every call under its
// own lock; a stream is not thread-safe and `read` allocates nothing.
// Decoding is not the platform's: `open_sound_stream` is defined by the media
// layer (media/soundtrack_stream.cpp), which a backend that plays decoded
// sound links. A backend whose sound is decoded elsewhere (the browser's)
// never calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quild::platform {

class SoundStream {
  public:
    virtual ~SoundStream() = default;
    // Moves to a byte offset of decoded audio; false past the end, and then
    // `read` gives nothing.
    virtual bool set_position(uint32_t byte_position) = 0;
    // Fills up to `bytes` bytes (whole 4-byte frames); returns the bytes
    // written, fewer than asked only at the end.
    virtual size_t read(uint8_t* out, size_t bytes) = 0;
};

// The soundtrack file at `path`, ready at its start; null with the reason in
// `error` when it is missing, unreadable or holds no audio that plays.
std::unique_ptr<SoundStream> open_sound_stream(const std::string& path, std::string& error);

}  // namespace quild::platform
