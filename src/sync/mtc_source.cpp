/*
 * Hands timecode messages from producer threads to the engine thread through a ring. take spins on
 * a flag so only one producer at a time parses bytes and pushes them through find_mtc's callback.
 * read drains the ring into the tracker in arrival order before reading it.
 */
#include "sync/mtc_source.h"

namespace quild::sync {

namespace {

int32_t next_slot(int32_t index, int32_t slots) {
    return (index + 1) % slots;
}

struct Producer {
    MtcMessage* messages;
    std::atomic<int32_t>* read_index;
    std::atomic<int32_t>* write_index;
    int32_t slots;
};

void push(void* user, const MtcMessage& message) {
    Producer& p = *static_cast<Producer*>(user);
    const int32_t write = p.write_index->load(std::memory_order_relaxed);
    const int32_t slot = next_slot(write, p.slots);
    // One slot always stays empty, so equal indices mean empty and at most 255 messages wait; when
    // the ring is full, the new message is dropped.
    if (slot == p.read_index->load(std::memory_order_acquire)) return;  // full
    p.messages[slot] = message;
    p.write_index->store(slot, std::memory_order_release);
}

}  // namespace

bool MtcSource::take(const uint8_t* bytes, size_t size) {
    while (producer_busy_.test_and_set(std::memory_order_acquire)) {
    }
    Producer producer{messages_, &read_index_, &write_index_, kSlots};
    const uint32_t found = find_mtc(bytes, size, monotonic_us(), &producer, push);
    producer_busy_.clear(std::memory_order_release);
    return found > 0;
}

SourceReading MtcSource::read(int64_t now_us) {
    int32_t read = read_index_.load(std::memory_order_relaxed);
    while (read != write_index_.load(std::memory_order_acquire)) {
        const int32_t slot = next_slot(read, kSlots);
        tracker_.message(messages_[slot]);
        // The index advances only after the tracker has used the slot, so a producer cannot
        // overwrite it first.
        read_index_.store(slot, std::memory_order_release);
        read = slot;
    }
    return tracker_.read(now_us);
}

bool take_mtc_bytes(void* user, const uint8_t* bytes, size_t size) {
    return user != nullptr && static_cast<MtcSource*>(user)->take(bytes, size);
}

}  // namespace quild::sync
