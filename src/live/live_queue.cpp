#include "live/live_queue.h"

#include <algorithm>
#include <cstring>

namespace quild {

namespace {

int32_t next_slot(int32_t index) {
    return (index + 1) % kLiveQueueSlots;
}

void copy_text(char* out, size_t capacity, std::string_view text) {
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    std::memset(out + n, 0, capacity - n);
}

}  // namespace

bool live_queue_push(LiveQueue& queue, std::string_view name, std::string_view argument) {
    while (queue.producer_busy.test_and_set(std::memory_order_acquire)) {
    }
    const int32_t slot = next_slot(queue.write_index.load(std::memory_order_relaxed));
    // The slot the reader consumed last is never refilled: that keeps a full
    // queue distinct from an empty one.
    const bool room = slot != queue.read_index.load(std::memory_order_acquire);
    if (room) {
        copy_text(queue.slots[slot].name, sizeof queue.slots[slot].name, name);
        copy_text(queue.slots[slot].argument, sizeof queue.slots[slot].argument, argument);
        queue.write_index.store(slot, std::memory_order_release);
    }
    queue.producer_busy.clear(std::memory_order_release);
    if (!room) queue.dropped.fetch_add(1, std::memory_order_relaxed);
    return room;
}

bool live_queue_pop(LiveQueue& queue, LiveEvent& event) {
    const int32_t read = queue.read_index.load(std::memory_order_relaxed);
    if (read == queue.write_index.load(std::memory_order_acquire)) return false;
    const int32_t slot = next_slot(read);
    event = queue.slots[slot];
    // The slot is copied before it is handed back to the producers.
    queue.read_index.store(slot, std::memory_order_release);
    return true;
}

}  // namespace quild
