/*
 * Receives OSC over UDP and turns each packet into calls on an OscHandlers set. handle_osc_packet
 * splits bundles into messages recursively, and handle_message decodes each message with liblo and
 * picks a handler by its address and argument types. Anything no handler takes goes to the ignored
 * handler. OscReceiver owns a bound socket, a wake pipe and a thread: open binds and starts run,
 * which polls both and passes each datagram on, so every handler runs on that thread. close wakes
 * the thread through the pipe and joins it before closing the descriptors.
 */
#include "platform/osc/osc_receiver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <lo/lo.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace quild::platform {

namespace {

// The largest datagram read; a bigger one arrives cut and is ignored.
constexpr size_t kMaxPacket = 65536;
// Bundles nested this deep are dropped, which bounds the recursion.
constexpr int kMaxBundleDepth = 8;
constexpr char kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};

void ignore(const OscHandlers& handlers) {
    if (handlers.ignored) handlers.ignored(handlers.user);
}

uint32_t read_be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The first argument of a control surface's message, when it is one.
bool control_value(std::string_view types, lo_arg** argv, OscControl& value) {
    // With no arguments this returns true and leaves value as it was.
    if (types.empty()) return true;
    switch (types[0]) {
        case 'f':
            std::memcpy(&value.real, argv[0], sizeof value.real);
            break;
        // A double is narrowed to float and reported as type 'f'.
        case 'd': {
            double real = 0;
            std::memcpy(&real, argv[0], sizeof real);
            value.real = float(real);
            value.type = 'f';
            return true;
        }
        case 'i':
            std::memcpy(&value.whole, argv[0], sizeof value.whole);
            break;
        case 'T':
        case 'F':
            // True and false carry no argument data; they become 1 and 0.
            value.whole = types[0] == 'T' ? 1 : 0;
            break;
        // Only the first argument is read; any other first type makes the control branch decline
        // the message.
        default:
            return false;
    }
    value.type = types[0];
    return true;
}

// Another /quild/ address with numbers only (int, float, double).
bool quild_numbers(const char* path, std::string_view types, lo_arg** argv,
                   const OscHandlers& handlers) {
    constexpr size_t kMost = 8;
    // No handler, or more than eight arguments, and the message is ignored; zero arguments pass
    // through with a count of 0.
    if (handlers.quild_numbers == nullptr || types.size() > kMost) return false;
    float values[kMost] = {};
    // Example: types "if" carrying 3 and 0.5 give values {3.0, 0.5} and a count of 2; a string
    // argument anywhere rejects the message.
    for (size_t i = 0; i < types.size(); ++i) {
        switch (types[i]) {
            case 'f':
                std::memcpy(&values[i], argv[i], sizeof values[i]);
                break;
            case 'i': {
                int32_t whole = 0;
                std::memcpy(&whole, argv[i], sizeof whole);
                values[i] = float(whole);
                break;
            }
            case 'd': {
                double real = 0;
                std::memcpy(&real, argv[i], sizeof real);
                values[i] = float(real);
                break;
            }
            default:
                return false;
        }
    }
    return handlers.quild_numbers(handlers.user, path, values, int32_t(types.size()));
}

// /quild/midi/raw: OSC MIDI arguments (4 bytes each: port, status, data1,
// data2) or one blob of bytes.
bool raw_midi(std::string_view types, lo_arg** argv, const OscHandlers& handlers) {
    if (handlers.raw_midi == nullptr || types.empty()) return false;
    if (types == "b") {
        // A decoded blob is its size in host order, then that many bytes,
        // all inside the message (liblo checks the size when it decodes).
        int32_t size = 0;
        std::memcpy(&size, argv[0], sizeof size);
        if (size < 0) return false;
        const auto* bytes = reinterpret_cast<const uint8_t*>(argv[0]) + sizeof size;
        handlers.raw_midi(handlers.user, bytes, size_t(size), false);
        return true;
    }
    // Unless the message is exactly one blob, every argument must be 'm'; a mix such as "mi" is
    // rejected.
    if (types.find_first_not_of('m') != std::string_view::npos) return false;
    for (size_t i = 0; i < types.size(); ++i) {
        const auto* midi = reinterpret_cast<const uint8_t*>(argv[i]);
        // Skipping the port byte leaves status, data1 and data2, so three bytes are passed, with
        // the flag set.
        handlers.raw_midi(handlers.user, midi + 1, 3, true);
    }
    return true;
}

void handle_message(void* data, size_t size, const OscHandlers& handlers) {
    int result = 0;
    std::unique_ptr<void, void (*)(lo_message)> message(lo_message_deserialise(data, size, &result),
                                                        lo_message_free);
    if (!message) {
        ignore(handlers);
        return;
    }
    // A message that decoded has a valid path at the start of its bytes.
    const std::string_view path = static_cast<const char*>(data);
    const std::string_view types = lo_message_get_types(message.get());
    // Arguments sit on 4-byte boundaries, short of the union's own alignment:
    // they are read through their bytes, never as members of lo_arg.
    lo_arg** argv = lo_message_get_argv(message.get());
    // Branches are tried in order, so /quild/event without exactly two strings, or /quild/midi
    // without exactly two ints, falls into the generic /quild/ numbers branch, where a string
    // argument gets the message ignored.
    if (path == "/quild/event" && types == "ss" && handlers.event) {
        handlers.event(handlers.user, reinterpret_cast<const char*>(argv[0]),
                       reinterpret_cast<const char*>(argv[1]));
    } else if (path == "/quild/midi" && types == "ii" && handlers.controller) {
        int32_t controller = 0;
        int32_t value = 0;
        std::memcpy(&controller, argv[0], sizeof controller);
        std::memcpy(&value, argv[1], sizeof value);
        handlers.controller(handlers.user, controller, value);
    } else if (path == "/quild/midi/raw") {
        if (!raw_midi(types, argv, handlers)) ignore(handlers);
    } else if (path.rfind("/quild/", 0) == 0) {
        if (!quild_numbers(path.data(), types, argv, handlers)) ignore(handlers);
    } else if (OscControl value; handlers.control != nullptr && path.rfind("/quild/", 0) != 0 &&
                                 control_value(types, argv, value)) {
        // A control handler that returns false counts as ignored.
        if (!handlers.control(handlers.user, path.data(), value)) ignore(handlers);
    } else {
        ignore(handlers);
    }
}

// "#bundle", an 8-byte time tag, then elements: a big-endian 32-bit size and
// that many bytes, each a message or a bundle. Sizes are multiples of 4.
void handle_packet(uint8_t* data, size_t size, const OscHandlers& handlers, int depth) {
    // Anything not starting with the 8-byte tag, including a packet shorter than the tag, is
    // decoded as a single message.
    if (size < sizeof kBundleTag || std::memcmp(data, kBundleTag, sizeof kBundleTag) != 0) {
        handle_message(data, size, handlers);
        return;
    }
    // The first 16 bytes are the tag and the time tag; the time tag is never read, and elements
    // are handled at once.
    if (depth >= kMaxBundleDepth || size < 16) {
        ignore(handlers);
        return;
    }
    size_t at = 16;
    while (at < size) {
        if (size - at < 4) {
            ignore(handlers);
            return;
        }
        const uint32_t length = read_be32(data + at);
        at += 4;
        // Example: in a 32-byte bundle, a length of 12 at offset 16 covers bytes 20 to 31 and ends
        // the loop at 32. A bad length stops the bundle, but elements before it have already been
        // dispatched.
        if (length == 0 || length % 4 != 0 || length > size - at) {
            ignore(handlers);
            return;
        }
        handle_packet(data + at, length, handlers, depth + 1);
        at += length;
    }
}

}  // namespace

void handle_osc_packet(void* data, size_t size, const OscHandlers& handlers) {
    // A null or empty packet counts as ignored.
    if (data == nullptr || size == 0) {
        ignore(handlers);
        return;
    }
    handle_packet(static_cast<uint8_t*>(data), size, handlers, 0);
}

OscReceiver::~OscReceiver() {
    close();
}

bool OscReceiver::open(const std::string& address, uint16_t port, const OscHandlers& handlers,
                       std::string& error) {
    // Opening again first stops the previous thread and closes its socket.
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    // Address and port must both be numeric, so no name lookup happens; only the first result is
    // bound.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
        error = "OSC: " + address + " is not a numeric IP address";
        return false;
    }
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> info(found, freeaddrinfo);
    socket_ = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, 0);
    if (socket_ < 0 || ::bind(socket_, found->ai_addr, found->ai_addrlen) != 0) {
        error = "cannot listen for OSC on " + address + " port " + service + ": " +
                std::strerror(errno);
        close();
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &length);
    // Reads back the bound port, which matters when port 0 lets the system choose one.
    port_ = bound.ss_family == AF_INET6
                ? ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port)
                : ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        error = std::string("cannot start the OSC receiver: ") + std::strerror(errno);
        close();
        return false;
    }
    // The handlers are copied before the thread starts and are not changed while it runs.
    handlers_ = handlers;
    thread_ = std::thread([this] { run(); });
    return true;
}

void OscReceiver::close() {
    if (thread_.joinable()) {
        const char stop = 0;
        // One byte on the pipe wakes run; the write is retried if a signal interrupts it.
        while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    // Each descriptor is reset to -1, so a second close, or the destructor after close, closes
    // nothing twice.
    for (int* fd : {&socket_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void OscReceiver::run() {
    std::vector<uint8_t> buffer(kMaxPacket);
    pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A wake ends the thread before any pending datagram is read.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        // MSG_TRUNC reports the datagram's real length: a cut one is ignored.
        const ssize_t n = ::recv(socket_, buffer.data(), buffer.size(), MSG_TRUNC);
        // Receive errors are skipped and the thread keeps waiting.
        if (n < 0) continue;
        // With MSG_TRUNC, an n larger than the buffer means the datagram was cut.
        if (size_t(n) > buffer.size()) {
            ignore(handlers_);
            continue;
        }
        handle_osc_packet(buffer.data(), size_t(n), handlers_);
    }
}

}  // namespace quild::platform
