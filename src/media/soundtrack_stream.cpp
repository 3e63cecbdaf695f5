// The soundtrack decoder as the stream an audio device plays
// (platform/sound_stream.h).
#include <memory>
#include <string>

#include "media/soundtrack_decoder.h"
#include "platform/sound_stream.h"

namespace quild::media {
namespace {

// Adapts SoundtrackDecoder to the platform's SoundStream, passing each call straight through, with
// byte positions in 4-byte frames.
class DecodedSoundtrack final : public platform::SoundStream {
  public:
    bool open(const std::string& path, std::string& error) {
        // On success `error` is left as the caller passed it.
        if (decoder_.open(path)) return true;
        error = decoder_.error();
        return false;
    }
    bool set_position(uint32_t byte_position) override {
        return decoder_.set_position(byte_position);
    }
    size_t read(uint8_t* out, size_t bytes) override { return decoder_.read(out, bytes); }

  private:
    SoundtrackDecoder decoder_;
};

}  // namespace
}  // namespace quild::media

namespace quild::platform {

// Null on failure, with the decoder's reason in `error`; otherwise the opened stream, already
// positioned at the start.
std::unique_ptr<SoundStream> open_sound_stream(const std::string& path, std::string& error) {
    auto stream = std::make_unique<media::DecodedSoundtrack>();
    if (!stream->open(path, error)) return nullptr;
    return stream;
}

}  // namespace quild::platform
