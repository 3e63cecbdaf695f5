/*
 * Notes each audio call in the shared log and keeps readiness, stream, playing state and position
 * so that tests can read them back.
 */
#include "platform/headless/logged_audio.h"

namespace quild::platform {

bool LoggedAudio::init(uint32_t frequency) {
    ready_ = !options_.refuse_audio_init;
    log_.note("audio_init " + std::to_string(frequency) + (ready_ ? "" : " refused"));
    return ready_;
}

bool LoggedAudio::open_stream(const std::string& path) {
    // A refused init also refuses the stream, so a stream opens only after a successful init.
    stream_ = ready_ && !options_.refuse_audio_stream;
    log_.note("audio_stream " + path + (stream_ ? "" : " refused"));
    return stream_;
}

void LoggedAudio::start() {
    log_.note("audio_start");
}

void LoggedAudio::play() {
    log_.note("audio_play");
    // Play with no open stream leaves playing false.
    playing_ = stream_;
}

void LoggedAudio::set_position(uint32_t byte_position) {
    log_.note("audio_position " + std::to_string(byte_position));
    position_ = byte_position;
}

void LoggedAudio::free() {
    log_.note("audio_free");
    // Position is kept after free, so a test can still read the last one set.
    ready_ = stream_ = playing_ = false;
}

}  // namespace quild::platform
