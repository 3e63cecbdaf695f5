// Live MIDI input through RtMidi (ALSA sequencer).
//
// Every input port up to kMaxMidiInputs can be opened; each incoming short
// message (status byte plus at most two data bytes) of a started port is handed
// unchanged to the platform callback, on RtMidi's thread. System exclusive,
// timing (MIDI timecode, clock) and active-sensing messages are filtered out
// by RtMidi, unless system messages are asked for: then system exclusive and
// timing messages of any length are handed on too (a follower of MIDI
// timecode reads quarter frames and Full Frame messages). A machine
// without a sequencer or without ports offers zero devices; RtMidi errors are
// caught here and never escape.
//
// With a virtual port asked for, the devices end with one more: an input port
// named "quild" that this program offers itself, so that a sequencer on the
// same machine can connect to it and drive the show. The same port has an
// output side, opened with it, for messages back to a controller.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/midi.h"

class RtMidiIn;
class RtMidiOut;

namespace quild::platform {

inline constexpr uint32_t kMaxMidiInputs = 16;

// What RtMidi's callback needs to reach the shell: one per open port.
struct MidiPortLink {
    uint32_t device = 0;
    MidiCallback callback = nullptr;
    void* user = nullptr;
    std::atomic<bool> started{false};
    bool system = false;  // also forward system exclusive and timing messages
};

// RtMidi's input callback: forwards `message` to the link's callback when the
// port is started and the message is a short one (or any, with `system`).
void forward_midi_message(double time_stamp, std::vector<unsigned char>* message, void* link);

class MidiInputs final : public Midi {
  public:
    explicit MidiInputs(bool virtual_port = false, bool system = false);
    ~MidiInputs() override;
    MidiInputs(const MidiInputs&) = delete;
    MidiInputs& operator=(const MidiInputs&) = delete;

    uint32_t input_count() override;
    bool open_input(uint32_t device, MidiCallback callback, void* user) override;
    void start_input(uint32_t device) override;
    void stop_input(uint32_t device) override;
    void reset_input(uint32_t device) override;
    void close_input(uint32_t device) override;
    void send_output(const uint8_t* bytes, uint32_t length) override;

  private:
    struct Port {
        std::unique_ptr<RtMidiIn> input;
        MidiPortLink link;
    };
    bool virtual_port_ = false;
    bool system_ = false;
    uint32_t hardware_ports_ = 0;  // ports counted by the last input_count()
    std::unique_ptr<Port> ports_[kMaxMidiInputs];
    std::unique_ptr<RtMidiOut> output_;  // the virtual port's output side
};

}  // namespace quild::platform
