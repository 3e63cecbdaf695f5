// Headless audio: plays nothing, remembers where the soundtrack would be and
// whether it plays, and refuses the output or the stream when told to.
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio.h"
#include "platform/headless/call_log.h"
#include "platform/headless/headless_options.h"

namespace quild::platform {

class LoggedAudio final : public Audio {
  public:
    LoggedAudio(const HeadlessOptions& options, CallLog& log) : options_(options), log_(log) {}

    bool init(uint32_t frequency) override;
    bool open_stream(const std::string& path) override;
    void start() override;
    void play() override;
    void set_position(uint32_t byte_position) override;
    void free() override;

    uint32_t position() const { return position_; }
    bool playing() const { return playing_; }

  private:
    const HeadlessOptions& options_;
    CallLog& log_;
    bool ready_ = false;
    bool stream_ = false;
    bool playing_ = false;
    uint32_t position_ = 0;
};

}  // namespace quild::platform
