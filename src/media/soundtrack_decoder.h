// Decodes a soundtrack file to 44,100 Hz interleaved stereo signed 16-bit
// samples, the unit in which the show positions its music (4 bytes a frame,
// 176,400 bytes a second).
//
// Any file `open_sound_source` reads will do. Files at 44,100 Hz pass through
// as they are; other rates go through a windowed-sinc resampler (libsamplerate)
// and mono is written to both channels. `seek` to output frame f starts the
// output at the file's own sample nearest to f / 44,100 seconds; the resampler
// is primed with the audio before that sample, so the output after a seek is
// the output of a decode from the start, shifted by less than half a sample of
// the file.
//
// Not thread-safe: the owner serialises calls (the soundtrack player holds the
// audio lock). `read` allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/sound_source.h"

struct SRC_STATE_tag;

namespace quild::media {

inline constexpr uint32_t kSoundtrackRate = 44100;
inline constexpr uint32_t kSoundtrackChannels = 2;
inline constexpr uint32_t kSoundtrackFrameBytes = 4;  // stereo, 16 bits per sample

class SoundtrackDecoder {
  public:
    SoundtrackDecoder();
    ~SoundtrackDecoder();
    SoundtrackDecoder(const SoundtrackDecoder&) = delete;
    SoundtrackDecoder& operator=(const SoundtrackDecoder&) = delete;

    // False (with the reader's reason in `error()`) when the file is missing,
    // unreadable or holds no audio this engine reads.
    bool open(const std::string& path);
    void close();
    bool is_open() const { return source_ != nullptr; }

    // Moves to output frame `frame` (frames of 4 bytes from the start); false
    // past the end, and then `read` gives nothing.
    bool seek(uint64_t frame);
    // Moves to a byte offset of decoded audio, the unit in which the show
    // positions its soundtrack (the platform's audio_set_position): where
    // playback starts, and where a render's sound starts.
    bool set_position(uint32_t byte_position) {
        return seek(byte_position / kSoundtrackFrameBytes);
    }
    // Fills up to `bytes` bytes (rounded down to whole frames); returns the
    // bytes written, fewer than asked only at the end of the soundtrack.
    size_t read(uint8_t* out, size_t bytes);

    const std::string& error() const { return error_; }
    // The file as it is: its rate, channels and reader ("mp3", "FLAC", ...).
    uint32_t source_rate() const { return source_ ? source_->rate() : 0; }
    uint32_t source_channels() const { return source_ ? source_->channels() : 0; }
    const char* format_name() const { return source_ ? source_->format_name() : ""; }
    double seconds() const;

  private:
    size_t produce(float* out, size_t frames);

    std::unique_ptr<SoundSource> source_;
    SRC_STATE_tag* resampler_ = nullptr;  // null at 44,100 Hz
    std::vector<float> input_;            // source frames waiting for the resampler
    std::vector<float> output_;           // 44,100 Hz frames at the source's channel count
    size_t pending_ = 0;                  // frames waiting in `input_`
    bool input_ended_ = false;
    bool finished_ = false;
    uint64_t discard_ = 0;  // priming output still to drop after a seek
    std::string error_;
};

}  // namespace quild::media
