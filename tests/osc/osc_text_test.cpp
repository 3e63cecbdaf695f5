// OSC event text that reaches the show: only printable ASCII of the live
// vocabulary gets into the live queue, and so into a recorded score; anything
// else is counted as ignored, like a malformed packet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/rng.h"
#include "events/outside_text.h"
#include "osc/osc_packets.h"
#include "platform/osc/osc_receiver.h"
#include "show/engine.h"
#include "show/live_sources.h"

namespace quild::platform {
namespace {

OscHandlers show_handlers(Engine& engine) {
    OscHandlers h;
    h.user = &engine;
    h.event = osc_event;
    h.controller = osc_controller;
    h.ignored = osc_ignored;
    return h;
}

void send(Engine& engine, std::vector<uint8_t> packet) {
    handle_osc_packet(packet.data(), packet.size(), show_handlers(engine));
}

std::vector<std::string> queued(Engine& engine) {
    std::vector<std::string> events;
    LiveEvent event;
    while (live_queue_pop(engine.live.queue, event))
        events.push_back(std::string(event.name) + "|" + event.argument);
    return events;
}

TEST(OscText, ArgumentsOutsidePrintableAsciiAreIgnoredAndCounted) {
    struct Case {
        const char* what;
        std::string name;
        std::string argument;
    };
    const std::vector<Case> cases = {
        {"a line feed", "key_down", "down,Q\n00:00:00.000,end"},
        {"a carriage return", "fader", "cross\r"},
        {"a tab", "mixer", "swap_effects\t"},
        {"an escape", "key_down", "down,\x1b[A"},
        {"delete", "key_down", "down,\x7f"},
        {"a byte of 0x80", "fader", "cross\x80"},
        {"UTF-8", "fader", "lum\xC3\xA4_key"},
        {"a byte of 0xFF", "key_down", "down,\xff"},
        {"0x80 and up alone", "mixer", "\xC0\xFE\x81"},
        {"a control byte in the name", "fader\x01", "cross"},
        {"a high byte in the name",
         "f\xE4"
         "der",
         "cross"},
        {"an argument of 32 characters", "midi", std::string(32, '1')},
        {"an argument of 200 characters", "fader", std::string(200, 'x')},
        {"a name of 20 characters", std::string(20, 'e'), "down,quild"},
        {"a comma in the name", "fader,cross", ""},
    };
    auto engine = std::make_unique<Engine>();
    for (const Case& c : cases)
        send(*engine, message("/quild/event", {str(c.name), str(c.argument)}));
    EXPECT_EQ(engine->live.osc_ignored.load(), uint32_t(cases.size()));
    EXPECT_TRUE(queued(*engine).empty());

    // The same messages in printable text get through.
    send(*engine, message("/quild/event", {str("key_down"), str("down,~ Q")}));
    send(*engine, message("/quild/event", {str("midi"), str(std::string(31, '1'))}));
    EXPECT_EQ(queued(*engine),
              (std::vector<std::string>{"key_down|down,~ Q", "midi|" + std::string(31, '1')}));
    EXPECT_EQ(engine->live.osc_ignored.load(), uint32_t(cases.size()));
}

// A flood of packets with a few bytes changed at random: each one is either
// queued as printable score text of the live vocabulary or counted.
TEST(OscText, MutatedPacketsQueueOnlyScoreText) {
    const std::vector<std::vector<uint8_t>> valid = {
        message("/quild/event", {str("mixer"), str("swap_effects")}),
        message("/quild/event", {str("fader"), str("luma_key")}),
        message("/quild/event", {str("key_down"), str("downup,lctrl Q")}),
        message("/quild/event", {str("effect"), str("up,quild_tv")}),
    };
    auto engine = std::make_unique<Engine>();
    Rng rng;
    uint32_t accepted = 0;
    constexpr uint32_t kPackets = 20000;
    for (uint32_t n = 0; n < kPackets; ++n) {
        std::vector<uint8_t> packet = valid[n % valid.size()];
        // The address stays: the bytes changed fall in the type tags and strings.
        for (int32_t changes = 1 + rng_next(rng) % 3; changes > 0; --changes) {
            const size_t at = 16 + size_t(rng_next(rng)) % (packet.size() - 16);
            packet[at] = uint8_t(rng_next(rng));
        }
        send(*engine, packet);
        for (const std::string& event : queued(*engine)) {
            const size_t bar = event.find('|');
            for (const char c : event) {
                ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << "packet " << n << ": " << event;
            }
            ASSERT_TRUE(is_live_event(event.substr(0, bar), event.substr(bar + 1))) << event;
            ++accepted;
        }
    }
    EXPECT_GT(accepted, 0u);
    EXPECT_GT(engine->live.osc_ignored.load(), 0u);
    EXPECT_EQ(accepted + engine->live.osc_ignored.load(), kPackets);
}

}  // namespace
}  // namespace quild::platform
