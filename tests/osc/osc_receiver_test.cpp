// The OSC receiver: the two addresses with their type tags reach the
// callbacks; everything else, malformed or not, is counted and dropped, over
// a real UDP socket bound to the loopback address.
#include "platform/osc/osc_receiver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "osc/osc_packets.h"

namespace quild::platform {
namespace {

// ---- what the callbacks saw

struct Seen {
    // Guards calls, since the socket test's callbacks run on the receiver's side while the test
    // thread reads them.
    std::mutex mutex;
    std::vector<std::string> calls;
    // Lets wait_for poll progress without taking the mutex. It is incremented only after the call
    // is stored.
    std::atomic<int> count{0};

    void add(std::string call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
        ++count;
    }
};

// Builds handlers that record each call as text. Only the event, controller and ignored callbacks
// are set here.
OscHandlers handlers_for(Seen& seen) {
    OscHandlers h;
    h.user = &seen;
    h.event = [](void* u, const char* name, const char* argument) {
        static_cast<Seen*>(u)->add(std::string("event ") + name + "|" + argument);
    };
    h.controller = [](void* u, int32_t c, int32_t v) {
        static_cast<Seen*>(u)->add("controller " + std::to_string(c) + "," + std::to_string(v));
    };
    h.ignored = [](void* u) { static_cast<Seen*>(u)->add("ignored"); };
    return h;
}

struct PacketCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> calls;
};

// Each case is a packet and the exact calls it must produce.
std::vector<PacketCase> packet_cases() {
    std::vector<uint8_t> cut = message("/quild/event", {str("fader"), str("cross")});
    // "cross" takes 8 bytes with its null and padding. Dropping 4 leaves "cros" with no
    // terminator.
    cut.resize(cut.size() - 4);
    std::vector<uint8_t> no_comma = message("/quild/midi", {num(101), num(3)});
    // Byte 12 is the ',' that starts the type tags, since "/quild/midi" fills bytes 0–11.
    no_comma[12] = 'x';
    std::vector<uint8_t> bad_bundle = bundle({message("/quild/midi", {num(1), num(2)})});
    // Byte 16 is the top byte of the first element's size, so the size becomes at least
    // 0x7F000000.
    bad_bundle[16] = 0x7F;  // first element's size far past the end
    std::vector<uint8_t> bundle_head = bundle({});
    // Keeps "#bundle" and only half of the time tag.
    bundle_head.resize(12);
    return {
        {"event",
         message("/quild/event", {str("fader"), str("luma_key")}),
         {"event fader|luma_key"}},
        {"controller", message("/quild/midi", {num(101), num(127)}), {"controller 101,127"}},
        {"event with one string", message("/quild/event", {str("fader")}), {"ignored"}},
        {"event with an int", message("/quild/event", {str("midi"), num(3)}), {"ignored"}},
        {"event with three strings",
         message("/quild/event", {str("a"), str("b"), str("c")}),
         {"ignored"}},
        {"controller as floats",
         message("/quild/midi", {{'f', "", 0x3F800000}, num(1)}),
         {"ignored"}},
        {"unknown address", message("/quild/events", {str("fader"), str("cross")}), {"ignored"}},
        {"address prefix", message("/quild", {str("fader"), str("cross")}), {"ignored"}},
        {"cut short", cut, {"ignored"}},
        {"no type tag comma", no_comma, {"ignored"}},
        {"noise", {0xFF, 0x00, 0x13, 0x37, 0xAB, 0xCD, 0xEF, 0x01}, {"ignored"}},
        {"a lone byte", {'/'}, {"ignored"}},
        {"empty", {}, {"ignored"}},
        {"bundle",
         bundle({message("/quild/midi", {num(105), num(9)}), message("/nope", {}),
                 message("/quild/event", {str("mixer"), str("swap_effects")})}),
         {"controller 105,9", "ignored", "event mixer|swap_effects"}},
        {"nested bundle",
         bundle({bundle({message("/quild/midi", {num(1), num(2)})})}),
         {"controller 1,2"}},
        {"bundle with a bad size", bad_bundle, {"ignored"}},
        {"bundle head only", bundle_head, {"ignored"}},
    };
}

// handle_osc_packet is called directly, so the calls can be compared as soon as it returns, with
// no waiting.
TEST(OscPackets, OnlyTheShowsTwoMessagesGetThrough) {
    for (PacketCase& c : packet_cases()) {
        Seen seen;
        handle_osc_packet(c.bytes.data(), c.bytes.size(), handlers_for(seen));
        EXPECT_EQ(seen.calls, c.calls) << c.what;
    }
}

// ---- over the socket

int send_to(uint16_t port, const std::vector<uint8_t>& bytes) {
    // Opens a fresh socket for each packet. Returns the byte count sendto reported, or a negative
    // value on failure.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto n =
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
    return int(n);
}

// Polls every 10 ms for up to 500 rounds, about 5 seconds, until count calls have arrived.
bool wait_for(const Seen& seen, int count) {
    for (int i = 0; i < 500 && seen.count.load() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return seen.count.load() >= count;
}

TEST(OscReceiver, ListensOnTheLoopbackAddressOnly) {
    Seen seen;
    OscReceiver receiver;
    std::string error;
    // Port 0 lets the receiver pick a port, and port() reports the one it bound.
    ASSERT_TRUE(receiver.open("127.0.0.1", 0, handlers_for(seen), error)) << error;
    ASSERT_NE(receiver.port(), 0);

    // Every packet case in one stream, then a burst of noise, then one more
    // event: nothing is lost on the way and nothing stalls the receiver.
    std::vector<std::string> want;
    for (const PacketCase& c : packet_cases()) {
        ASSERT_GE(send_to(receiver.port(), c.bytes), 0) << c.what;
        want.insert(want.end(), c.calls.begin(), c.calls.end());
        // Waiting after each packet keeps the calls in the same order as want, one case at a time.
        ASSERT_TRUE(wait_for(seen, int(want.size()))) << c.what;
    }
    const std::vector<uint8_t> noise(1200, 0xA5);
    // 200 datagrams of 1200 bytes. The socket may drop some of them, so the wait only requires at
    // least one "ignored" to arrive.
    for (int i = 0; i < 200; ++i) send_to(receiver.port(), noise);
    ASSERT_TRUE(wait_for(seen, int(want.size()) + 1));  // the burst arrives (some may drop)
    send_to(receiver.port(), message("/quild/event", {str("fader"), str("shade")}));
    // Waits up to about 5 seconds for the final event to become the last call. It may trail an
    // unknown number of "ignored" calls from the burst.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard<std::mutex> lock(seen.mutex);
            if (!seen.calls.empty() && seen.calls.back() == "event fader|shade") break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    receiver.close();
    ASSERT_GE(seen.calls.size(), want.size() + 1);
    // Only the first want.size() calls are compared exactly. What lies between them and the last
    // event depends on how much of the burst arrived.
    EXPECT_EQ(std::vector<std::string>(seen.calls.begin(), seen.calls.begin() + long(want.size())),
              want);
    EXPECT_EQ(seen.calls.back(), "event fader|shade");
}

TEST(OscReceiver, RefusesAddressesItCannotBind) {
    Seen seen;
    OscReceiver receiver;
    std::string error;
    // A host name is refused, and the error names the address it was given.
    EXPECT_FALSE(receiver.open("localhost", 0, handlers_for(seen), error));  // numeric only
    EXPECT_NE(error.find("localhost"), std::string::npos) << error;
    // No interface here holds this address, so binding to it fails.
    EXPECT_FALSE(receiver.open("192.0.2.1", 0, handlers_for(seen), error));  // not this machine
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;

    OscReceiver first;
    ASSERT_TRUE(first.open("127.0.0.1", 0, handlers_for(seen), error)) << error;
    // The port is held by first, so binding it again fails. This also shows a receiver can be
    // opened again after failed attempts.
    EXPECT_FALSE(receiver.open("127.0.0.1", first.port(), handlers_for(seen), error));
}

}  // namespace
}  // namespace quild::platform
