// The RtMidi glue without hardware: what reaches the shell's callback, and a
// machine without a sequencer.
#include "platform/sdl/midi_inputs.h"

#include <gtest/gtest.h>

#include <vector>

#include "events/midi_queue.h"

namespace quild::platform {
namespace {

struct Received {
    uint32_t device;
    std::vector<uint8_t> bytes;
};

void record(void* user, uint32_t device, const uint8_t* bytes, uint32_t length) {
    static_cast<std::vector<Received>*>(user)->push_back({device, {bytes, bytes + length}});
}

TEST(MidiGlue, ForwardsShortMessagesOfStartedPortsOnly) {
    std::vector<Received> got;
    MidiPortLink link;
    link.device = 3;
    link.callback = &record;
    link.user = &got;

    std::vector<unsigned char> control{0xB0, 101, 64};
    forward_midi_message(0.0, &control, &link);  // not started yet: dropped
    link.started = true;
    forward_midi_message(0.0, &control, &link);
    std::vector<unsigned char> note{0x90, 60};
    forward_midi_message(0.1, &note, &link);
    std::vector<unsigned char> empty;
    std::vector<unsigned char> sysex{0xF0, 1, 2, 3, 0xF7};
    forward_midi_message(0.2, &empty, &link);
    forward_midi_message(0.2, &sysex, &link);
    forward_midi_message(0.2, nullptr, &link);
    link.started = false;
    forward_midi_message(0.3, &control, &link);

    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].device, 3u);
    EXPECT_EQ(got[0].bytes, (std::vector<uint8_t>{0xB0, 101, 64}));
    EXPECT_EQ(got[1].bytes, (std::vector<uint8_t>{0x90, 60}));
}

// RtMidi's thread -> the shell's callback -> the MIDI queue the frame drains.
TEST(MidiGlue, ControlChangesReachTheQueue) {
    MidiQueue queue;
    clear_midi_queue(queue);
    MidiPortLink link;
    link.callback = &midi_input_callback;
    link.user = &queue;
    link.started = true;
    const std::vector<std::vector<unsigned char>> messages = {
        {0xB0, 101, 64}, {0x90, 60, 100}, {0xBF, 111, 127}, {0xB2, 7}};
    for (auto message : messages) forward_midi_message(0.0, &message, &link);

    uint8_t controller = 0;
    uint8_t value = 0;
    ASSERT_TRUE(midi_queue_pop(queue, controller, value));
    EXPECT_EQ(controller, 101);
    EXPECT_EQ(value, 64);
    ASSERT_TRUE(midi_queue_pop(queue, controller, value));
    EXPECT_EQ(controller, 111);
    EXPECT_EQ(value, 127);
    EXPECT_FALSE(midi_queue_pop(queue, controller, value));
}

// This machine has no ALSA sequencer (or one without ports): RtMidi's errors
// stay inside, and the shell sees no devices and failed opens.
TEST(MidiGlue, NoPortsMeansNoDevicesAndNoThrow) {
    MidiInputs inputs;
    const uint32_t count = inputs.input_count();
    EXPECT_LE(count, kMaxMidiInputs);
    std::vector<Received> got;
    EXPECT_FALSE(inputs.open_input(count, &record, &got));
    EXPECT_FALSE(inputs.open_input(kMaxMidiInputs, &record, &got));
    inputs.start_input(count);
    inputs.stop_input(count);
    inputs.reset_input(count);
    inputs.close_input(count);
}

}  // namespace
}  // namespace quild::platform
