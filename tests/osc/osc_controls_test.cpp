// A control surface and raw MIDI over OSC reaching a show with a controller
// map: each packet goes through the receiver's decoding and the show's
// handlers, then one MIDI drain, as in a frame. A mapped MIDI message's
// events are recorded and applied by the drain, in arrival order with the
// unmapped controllers; a surface's mapped events wait in the live queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "events/control_map.h"
#include "osc/osc_packets.h"
#include "platform/osc/osc_receiver.h"
#include "shell/shell.h"
#include "show/engine.h"
#include "show/live_sources.h"
#include "sync/mtc_source.h"

namespace quild::platform {
namespace {

constexpr const char* kMap =
    "note 1 36 -> fader,strobo\n"
    "note 1 37 -> effect,down,quild_tv\n"
    "program 1 * -> value,cross_fade,{value}\n"
    "osc /1/fader1 -> midi,101,{value:0..127}\n"
    "osc /1/push3 -> fader,luma_key\n";

std::unique_ptr<Engine> show_with_map(const char* text) {
    auto engine = std::make_unique<Engine>();
    std::vector<ControlMapError> errors;
    parse_control_map(text, engine->controls, errors);
    EXPECT_TRUE(errors.empty());
    engine->midi_queue.channel_messages = !engine->controls.rules.empty();
    return engine;
}

struct After {
    std::vector<std::string> queued;    // live events
    std::vector<std::string> recorded;  // score entries the drain wrote
    uint32_t ignored = 0;
};

After send(Engine& engine, std::vector<uint8_t> packet) {
    OscHandlers h;
    h.user = &engine;
    h.event = osc_event;
    h.controller = osc_controller;
    h.raw_midi = osc_raw_midi;
    h.control = osc_control;
    h.ignored = osc_ignored;
    handle_osc_packet(packet.data(), packet.size(), h);
    drain_midi_queue(engine);
    After after;
    LiveEvent event;
    while (live_queue_pop(engine.live.queue, event))
        after.queued.push_back(std::string(event.name) + "|" + event.argument);
    for (SequenceEntry* e = &engine.sequence.first; e != engine.sequence.end; e = e->next)
        after.recorded.push_back(std::string(e->name) + "|" + e->argument);
    after.ignored = engine.live.osc_ignored.load();
    return after;
}

struct Case {
    const char* what;
    std::vector<uint8_t> packet;
    std::vector<std::string> queued;
    std::vector<std::string> recorded;
    uint32_t ignored;
};

TEST(OscControls, PacketsReachTheMapLikeAPortsMessages) {
    const Case cases[] = {
        {"a note as the MIDI type",
         message("/quild/midi/raw", {midi(0x90, 36, 100)}),
         {},
         {"fader|strobo"},
         0},
        {"notes in a blob, running status",
         message("/quild/midi/raw", {blob({0x90, 36, 100, 37, 1})}),
         {},
         {"fader|strobo", "effect|down,quild_tv"},
         0},
        {"several MIDI arguments",
         message("/quild/midi/raw", {midi(0x90, 37, 9), midi(0x90, 36, 9)}),
         {},
         {"effect|down,quild_tv", "fader|strobo"},
         0},
        // Its fourth byte is padding, not a second program change.
        {"a program change as the MIDI type",
         message("/quild/midi/raw", {midi(0xC0, 5, 0)}),
         {},
         {"value|cross_fade,5"},
         0},
        {"mapped and unmapped in arrival order",
         message("/quild/midi/raw", {blob({0xB0, 105, 9, 0x90, 36, 1, 0xB0, 106, 1})}),
         {},
         {"midi|105,9", "fader|strobo", "midi|106,1"},
         0},
        {"SysEx skipped, an unmapped controller recorded",
         message("/quild/midi/raw", {blob({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 0xB0, 101, 64})}),
         {},
         {"midi|101,64"},
         0},
        {"a blob of nothing usable", message("/quild/midi/raw", {blob({0xF0, 1, 2})}), {}, {}, 1},
        {"an empty blob", message("/quild/midi/raw", {blob({})}), {}, {}, 1},
        {"raw MIDI as text", message("/quild/midi/raw", {str("90 24 64")}), {}, {}, 1},
        {"a surface's fader", message("/1/fader1", {real(1.0f)}), {"midi|101,127"}, {}, 0},
        {"a surface's fader as an int", message("/1/fader1", {num(0)}), {"midi|101,0"}, {}, 0},
        {"a button without an argument", message("/1/push3", {}), {"fader|luma_key"}, {}, 0},
        {"a button's release", message("/1/push3", {real(0.0f)}), {}, {}, 0},
        {"a fader of no rule", message("/1/fader2", {real(1.0f)}), {}, {}, 1},
        {"a fader with text", message("/1/fader1", {str("half")}), {}, {}, 1},
    };
    for (const Case& c : cases) {
        auto engine = show_with_map(kMap);
        const After after = send(*engine, c.packet);
        EXPECT_EQ(after.queued, c.queued) << c.what;
        EXPECT_EQ(after.recorded, c.recorded) << c.what;
        EXPECT_EQ(after.ignored, c.ignored) << c.what;
    }
}

TEST(OscControls, WithoutAMapOnlyControllersComeThrough) {
    auto engine = show_with_map("");
    After after = send(*engine, message("/quild/midi/raw", {blob({0x90, 36, 100, 0xB0, 105, 3})}));
    EXPECT_TRUE(after.queued.empty());
    EXPECT_EQ(after.recorded, std::vector<std::string>{"midi|105,3"});
    EXPECT_EQ(send(*engine, message("/1/fader1", {real(1.0f)})).ignored, 1u);
    // A note no queue takes without a map: nothing came through.
    EXPECT_EQ(send(*engine, message("/quild/midi/raw", {midi(0x90, 36, 100)})).ignored, 2u);
}

// A follower of MIDI timecode: quarter frames and Full Frame messages reach
// the timecode source, and the map reads the channel messages beside them as
// before.
TEST(OscControls, TimecodeReachesTheSourceBesideTheMap) {
    auto engine = show_with_map(kMap);
    sync::MtcSource mtc;
    engine->midi_queue.system_bytes = sync::take_mtc_bytes;
    engine->midi_queue.system_user = &mtc;
    // A locate to 00:00:10:00 at 25 fps and a mapped note, in one blob.
    After after =
        send(*engine,
             message("/quild/midi/raw",
                     {blob({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 10, 0, 0xF7, 0x90, 36, 100})}));
    EXPECT_EQ(after.recorded, std::vector<std::string>{"fader|strobo"});
    EXPECT_EQ(after.ignored, 0u);
    sync::SourceReading r = mtc.read(sync::monotonic_us());
    EXPECT_EQ(r.state, sync::SyncState::Hold);
    EXPECT_NEAR(r.time_ms, 10000.0, 0.01);
    // A whole block of quarter frames as the OSC MIDI type (00:00:10:02).
    const uint8_t nibbles[8] = {2, 0, 10, 0, 0, 0, 0, 1 << 1};
    std::vector<Arg> args;
    for (uint8_t piece = 0; piece < 8; ++piece)
        args.push_back(midi(0xF1, uint8_t(piece << 4 | nibbles[piece]), 0));
    after = send(*engine, message("/quild/midi/raw", args));
    EXPECT_EQ(after.ignored, 0u);
    r = mtc.read(sync::monotonic_us());
    EXPECT_EQ(r.state, sync::SyncState::Locked);
    EXPECT_NEAR(r.time_ms, 10080.0 + 70.0, 5.0);
}

}  // namespace
}  // namespace quild::platform
