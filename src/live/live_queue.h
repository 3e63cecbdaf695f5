// The live event queue: score events made by live sources (the window's keys
// and mouse, OSC) waiting for the next frame, which records and applies them.
//
// 64 slots of (name, argument), filled by producers on any thread and drained
// on the engine thread. A producer fills slot (write + 1) mod 64 and then
// publishes it by advancing the write index; the consumer advances the read
// index and then reads that slot. At most 63 unread events; a push to a full
// queue drops the event. Producers take turns through `producer_busy`; the
// engine thread drains without waiting.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace quild {

inline constexpr int32_t kLiveQueueSlots = 64;

struct LiveEvent {
    char name[20] = {};
    char argument[32] = {};
};

struct LiveQueue {
    LiveEvent slots[kLiveQueueSlots];
    std::atomic<int32_t> read_index{0};
    std::atomic<int32_t> write_index{0};
    std::atomic_flag producer_busy;    // clear at construction
    std::atomic<uint32_t> dropped{0};  // events lost to a full queue
};

// Queues one event; false (event dropped and counted) when the queue is full.
// The name and argument are cut to 19 and 31 characters.
bool live_queue_push(LiveQueue& queue, std::string_view name, std::string_view argument);
// Takes the oldest event; false when the queue is empty. Engine thread only.
bool live_queue_pop(LiveQueue& queue, LiveEvent& event);

}  // namespace quild
