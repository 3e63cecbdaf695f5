/*
 * Sends OSC packets as datagrams on a nonblocking socket connected to one resolved address, and
 * counts each send as sent or dropped; send sends nothing until open succeeds, and close may be
 * called any number of times.
 */
#include "platform/osc_sender.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace quild::platform {

OscSender::~OscSender() {
    close();
}

bool OscSender::open(const std::string& host_port, std::string& error) {
    close();
    // The last colon splits host from port, so "[::1]:9000" gives host "::1" once the brackets are
    // stripped; a leading colon leaves no host and is refused.
    const size_t colon = host_port.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        error = "--osc-out " + host_port + ": write HOST:PORT";
        return false;
    }
    std::string host = host_port.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string port = host_port.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    // The port must be written as digits; no service name is looked up.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (status != 0 || found == nullptr) {
        error = "--osc-out " + host_port + ": " + gai_strerror(status);
        return false;
    }
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> info(found, freeaddrinfo);
    // Only the first address found is tried.
    socket_ = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // A connected datagram socket: each send names no address, and nothing
    // is looked up again while the show runs.
    if (socket_ < 0 || ::connect(socket_, found->ai_addr, found->ai_addrlen) != 0) {
        error = "--osc-out " + host_port + ": " + std::strerror(errno);
        close();
        return false;
    }
    return true;
}

void OscSender::close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
}

bool OscSender::send(const OscPacket& packet) {
    if (socket_ < 0 || packet.overflow || packet.size == 0) {
        ++dropped_;
        return false;
    }
    const ssize_t n = ::send(socket_, packet.bytes, packet.size, MSG_DONTWAIT | MSG_NOSIGNAL);
    // A full socket buffer, or a refusal that the connected socket reports, makes the send fail,
    // and the datagram is counted as dropped.
    if (n != ssize_t(packet.size)) {
        ++dropped_;
        return false;
    }
    ++sent_;
    return true;
}

}  // namespace quild::platform
