// OSC messages out over UDP to one address, for feedback to a control
// surface. The address is resolved once, when the sender opens; a send never
// blocks and never allocates: a datagram the socket cannot take now, or that
// the other end refuses, is dropped and counted.
#pragma once

#include <cstdint>
#include <string>

#include "platform/osc_packet.h"

namespace quild::platform {

class OscSender {
  public:
    OscSender() = default;
    ~OscSender();
    OscSender(const OscSender&) = delete;
    OscSender& operator=(const OscSender&) = delete;

    // "HOST:PORT" (a name or a numeric address; [v6]:PORT for IPv6). False
    // with `error` set when it cannot be resolved or no socket opens.
    bool open(const std::string& host_port, std::string& error);
    void close();
    // Sends the packet unless it overflowed; false when it was not sent.
    bool send(const OscPacket& packet);

    uint64_t sent() const { return sent_; }
    uint64_t dropped() const { return dropped_; }

  private:
    int socket_ = -1;
    uint64_t sent_ = 0;
    uint64_t dropped_ = 0;
};

}  // namespace quild::platform
