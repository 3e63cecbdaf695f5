// OSC over UDP: a receiver thread that decodes packets with liblo and hands
// the show's two messages to plain callbacks.
//
//   /quild/event     ,ss  event name, argument text
//   /quild/midi      ,ii  controller, value
//   /quild/midi/raw  ,m   one MIDI message (port, status, data1, data2; the
//                         port is not read), or several: ,mm...
//   /quild/midi/raw  ,b   raw MIDI bytes (running status, SysEx, ...)
//
// Any other address goes to `control` with its first argument (a control
// surface's fader or button), when there is such a handler and the argument
// is a number, a boolean or nothing; `control` says whether it took it.
// Another address under /quild/ goes to `quild_numbers` with its arguments
// when they are all numbers (at most 8), which says whether it took it.
//
// Bundles are opened (their time tags ignored: everything acts on arrival)
// and each message in them handled alone. Packets that do not decode, other
// addresses and other type tags are ignored and reported through `ignored`,
// one call per message (a packet that does not decode at all counts once).
// The socket is bound to one address, 127.0.0.1 unless told otherwise. The
// callbacks run on the receiver's thread and must not block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/osc_control.h"

namespace quild::platform {

struct OscHandlers {
    void* user = nullptr;
    void (*event)(void* user, const char* name, const char* argument) = nullptr;
    void (*controller)(void* user, int32_t controller, int32_t value) = nullptr;
    // One MIDI message of the OSC MIDI type (status, data1, data2), `message`
    // true, or raw bytes from a blob, `message` false.
    void (*raw_midi)(void* user, const uint8_t* bytes, size_t size, bool message) = nullptr;
    bool (*control)(void* user, const char* path, const OscControl& value) = nullptr;
    bool (*quild_numbers)(void* user, const char* path, const float* values, int32_t count) =
        nullptr;
    void (*ignored)(void* user) = nullptr;
};

// Decodes one packet and calls the matching handlers. `data` is scratch: the
// decoder may reorder its bytes.
void handle_osc_packet(void* data, size_t size, const OscHandlers& handlers);

class OscReceiver {
  public:
    OscReceiver() = default;
    ~OscReceiver();
    OscReceiver(const OscReceiver&) = delete;
    OscReceiver& operator=(const OscReceiver&) = delete;

    // Binds a UDP socket to the numeric `address` and `port` (0: any free
    // port) and starts the receiver thread. False with `error` set when the
    // socket cannot be opened.
    bool open(const std::string& address, uint16_t port, const OscHandlers& handlers,
              std::string& error);
    // Stops the thread and closes the socket.
    void close();
    // The port actually bound.
    uint16_t port() const { return port_; }

  private:
    void run();

    OscHandlers handlers_;
    int socket_ = -1;
    int wake_[2] = {-1, -1};  // a byte written here ends the thread
    uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace quild::platform
