// The MIDI queue: 64 slots of channel messages filled by the MIDI input
// threads (and OSC) and drained once per frame on the engine thread.
//
// A producer fills slot (write + 1) mod 64 and then publishes it by advancing
// the write index; the consumer advances the read index and then reads that
// slot. Empty when the indexes are equal; at most 63 unread messages. A push
// to a full queue drops the message. Several device threads may push: they
// take turns through `producer_busy`; the engine thread never waits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "events/midi_bytes.h"

namespace quild {

inline constexpr int32_t kMidiQueueSlots = 64;

struct MidiQueue {
    MidiMessage messages[kMidiQueueSlots] = {};
    std::atomic<int32_t> read_index{0};
    std::atomic<int32_t> write_index{0};
    std::atomic_flag producer_busy;  // clear at construction
    // Set before the ports open: every channel message is queued (a controller
    // map reads notes, pitch bend and programs), not only control changes.
    bool channel_messages = false;
    // Set before the ports open: system messages (F0-F7: system exclusive,
    // timecode) go to this hook, on the producer's thread, instead of being
    // dropped. It says whether it took anything. Null: they are dropped.
    bool (*system_bytes)(void* user, const uint8_t* bytes, size_t size) = nullptr;
    void* system_user = nullptr;
};

// Empties the queue (no producer may be running).
void clear_midi_queue(MidiQueue& queue);
// Queues one message; false (message dropped) when the queue is full.
bool midi_queue_push(MidiQueue& queue, const MidiMessage& message);
// Queues a control change on the first channel.
bool midi_queue_push(MidiQueue& queue, uint8_t controller, uint8_t value);
// Takes the oldest message; false when the queue is empty. Engine thread only.
bool midi_queue_pop(MidiQueue& queue, MidiMessage& message);
// The same, as a controller and its value (the message's two data bytes).
bool midi_queue_pop(MidiQueue& queue, uint8_t& controller, uint8_t& value);

// Raw MIDI input callback (matches platform::MidiCallback); `user` is the
// MidiQueue. Control-change messages (status 0xB0-0xBF, 3 bytes) are queued,
// and with `channel_messages` set every channel message of its right length;
// system messages go to the `system_bytes` hook when there is one; anything
// else is ignored.
void midi_input_callback(void* user, uint32_t device, const uint8_t* bytes, uint32_t length);

}  // namespace quild
