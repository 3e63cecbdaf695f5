// Headless MIDI: the number of input devices the options ask for, none of
// them hardware; a test feeds messages to the open, started ones.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/headless/call_log.h"
#include "platform/headless/headless_options.h"
#include "platform/midi.h"

namespace quild::platform {

class ScriptedMidi final : public Midi {
  public:
    ScriptedMidi(const HeadlessOptions& options, CallLog& log);

    uint32_t input_count() override;
    bool open_input(uint32_t device, MidiCallback callback, void* user) override;
    void start_input(uint32_t device) override;
    void stop_input(uint32_t device) override;
    void reset_input(uint32_t device) override;
    void close_input(uint32_t device) override;

    // Feeds one raw MIDI message to the callback of an open, started device.
    // Safe to call from another thread.
    void send(uint32_t device, const uint8_t* bytes, uint32_t length);

  private:
    struct Port {
        MidiCallback callback = nullptr;
        void* user = nullptr;
        std::atomic<bool> open{false};
        std::atomic<bool> started{false};
    };

    const HeadlessOptions& options_;
    CallLog& log_;
    std::unique_ptr<Port[]> ports_;  // options_.midi_devices ports
};

}  // namespace quild::platform
