// The MIDI queue: 64 slots of (controller, value) filled by the MIDI input
// thread and drained once per frame on the engine thread.
//
// A producer fills slot (write + 1) mod 64 and then publishes it by advancing
// the write index; the consumer advances the read index and then reads that
// slot. Empty when the indexes are equal; at most 63 unread events.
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
};

}  // namespace quild
