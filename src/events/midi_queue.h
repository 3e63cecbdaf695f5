// The MIDI queue: 64 slots of (controller, value) filled by the MIDI input
// thread and drained once per frame on the engine thread.
//
// A producer fills slot (write + 1) mod 64 and then publishes it by advancing
// the write index; the consumer advances the read index and then reads that
// slot. Empty when the indexes are equal; at most 63 unread events. A push to
// a full queue drops the event. Several device threads may push: they take
// turns through `producer_busy`; the engine thread never waits.
#pragma once

#include <atomic>
#include <cstdint>

namespace quild {

inline constexpr int32_t kMidiQueueSlots = 64;

struct MidiQueue {
    uint8_t controllers[kMidiQueueSlots] = {};
    uint8_t values[kMidiQueueSlots] = {};
    std::atomic<int32_t> read_index{0};
    std::atomic<int32_t> write_index{0};
    std::atomic_flag producer_busy;  // clear at construction
};

// Empties the queue (no producer may be running).
void clear_midi_queue(MidiQueue& queue);
// Queues one controller event; false (event dropped) when the queue is full.
bool midi_queue_push(MidiQueue& queue, uint8_t controller, uint8_t value);
// Takes the oldest event; false when the queue is empty. Engine thread only.
bool midi_queue_pop(MidiQueue& queue, uint8_t& controller, uint8_t& value);

// Raw MIDI input callback (matches platform::MidiCallback); `user` is the
// MidiQueue. Control-change messages (status 0xB0-0xBF, 3 bytes) are queued;
// every other message is ignored.
void midi_input_callback(void* user, uint32_t device, const uint8_t* bytes, uint32_t length);

}  // namespace quild
