// A sound file read at its own rate and channel count, as 32-bit float
// samples interleaved by channel.
//
// Two readers sit behind this interface: mpg123 for mp3 (MPEG-1, 2 and 2.5
// layer III) and libsndfile for WAV, FLAC, Ogg Vorbis, Opus and the other
// containers it knows. `open_sound_source` picks one by the file's content.
// Frame positions count from the first sample of the music: an mp3's encoder
// delay and padding, when the file records them, are not part of the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quild::media {

class SoundSource {
  public:
    virtual ~SoundSource() = default;

    virtual uint32_t rate() const = 0;      // sample frames per second
    virtual uint32_t channels() const = 0;  // 1 or 2 (more are cut to the first two)
    virtual uint64_t frames() const = 0;    // length in sample frames
    virtual const char* format_name() const = 0;

    // Moves to sample frame `frame`; false past the end or when the file
    // cannot seek.
    virtual bool seek(uint64_t frame) = 0;
    // Reads up to `frames` frames of `channels()` samples each; returns the
    // frames read, 0 at the end. Damaged stretches are skipped, not reported.
    virtual size_t read(float* out, size_t frames) = 0;
};

// The reader for `path`, or null with the reason in `error`.
std::unique_ptr<SoundSource> open_sound_source(const std::string& path, std::string& error);

// The two readers, for `open_sound_source` and tests.
std::unique_ptr<SoundSource> open_mp3_source(const std::string& path, std::string& error);
// Null with `error` empty when the file is an mp3 (left to the mp3 reader).
std::unique_ptr<SoundSource> open_sndfile_source(const std::string& path, std::string& error);

}  // namespace quild::media
