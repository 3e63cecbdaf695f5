#include "platform/defaults.h"

#include <string>

namespace quild::platform {

namespace {

class SilentAudio final : public Audio {
  public:
    // Init and stream opening report success, so the shell neither ends the run nor warns, and the
    // show simply runs silent.
    bool init(uint32_t) override { return true; }
    bool open_stream(const std::string&) override { return true; }
    void start() override {}
    void play() override {}
    void set_position(uint32_t) override {}
    void free() override {}
};

class NoMidi final : public Midi {
  public:
    uint32_t input_count() override { return 0; }
    // Opening always fails, which agrees with an input count of zero.
    bool open_input(uint32_t, MidiCallback, void*) override { return false; }
    void start_input(uint32_t) override {}
    void stop_input(uint32_t) override {}
    void reset_input(uint32_t) override {}
    void close_input(uint32_t) override {}
};

class NoInput final : public Input {
  public:
    void hide_cursor() override {}
};

}  // namespace

Audio& silent_audio() {
    static SilentAudio audio;
    return audio;
}

Midi& no_midi() {
    static NoMidi midi;
    return midi;
}

Input& no_input() {
    static NoInput input;
    return input;
}

}  // namespace quild::platform
