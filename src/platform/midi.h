// The MIDI driver: input devices that hand raw short messages to the shell,
// and an output for messages back to a controller.
//
// The shell counts the devices, opens each (the first 16) with its callback,
// starts the ones that opened, and at the end stops, resets and closes them
// in that order. The callback may run on the driver's own thread. A backend
// without MIDI offers no devices.
#pragma once

#include <cstdint>

namespace quild::platform {

// Raw MIDI input: one short message (status byte first) from device `device`.
using MidiCallback = void (*)(void* user, uint32_t device, const uint8_t* bytes, uint32_t length);

class Midi {
  public:
    virtual ~Midi() = default;

    virtual uint32_t input_count() = 0;
    virtual bool open_input(uint32_t device, MidiCallback callback, void* user) = 0;
    virtual void start_input(uint32_t device) = 0;
    virtual void stop_input(uint32_t device) = 0;
    virtual void reset_input(uint32_t device) = 0;
    virtual void close_input(uint32_t device) = 0;
    // One short message out (status byte first), on the virtual port's output
    // side when there is one. Engine thread; never throws; a backend without
    // an output drops it.
    virtual void send_output(const uint8_t* /*bytes*/, uint32_t /*length*/) {}
};

}  // namespace quild::platform
