// The soundtrack as the show drives it, noted on its way to the backend's own
// audio driver: whether it plays and where the show last put it. An offline
// render starts its own decoder there for the video's sound, whatever the
// backend does with the calls.
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio.h"

namespace quild {

class SoundtrackTap final : public platform::Audio {
  public:
    explicit SoundtrackTap(platform::Audio& driver) : driver_(driver) {}

    bool init(uint32_t frequency) override { return driver_.init(frequency); }
    bool open_stream(const std::string& path) override {
        stream_ = driver_.open_stream(path);
        return stream_;
    }
    void start() override { driver_.start(); }
    void play() override {
        driver_.play();
        playing_ = stream_;
    }
    void set_position(uint32_t byte_position) override {
        driver_.set_position(byte_position);
        position_ = byte_position;
    }
    void free() override {
        driver_.free();
        stream_ = playing_ = false;
    }

    bool playing() const { return playing_; }
    uint32_t position() const { return position_; }  // bytes of decoded audio

  private:
    platform::Audio& driver_;
    bool stream_ = false;
    bool playing_ = false;
    uint32_t position_ = 0;
};

}  // namespace quild
