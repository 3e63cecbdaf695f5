/*
 * A bounded queue hands MIDI messages from device threads to the engine thread. Producers take
 * turns by spinning on producer_busy, copy the message into the next slot, and then publish it
 * with a release store of write_index. The single consumer reads write_index with acquire,
 * advances read_index and copies that slot. midi_input_callback screens raw bytes before pushing,
 * and clear_midi_queue may only run while no producer is active.
 */
#include "events/midi_queue.h"

namespace quild {

namespace {

int32_t next_slot(int32_t index) {
    return (index + 1) % kMidiQueueSlots;
}

}  // namespace

void clear_midi_queue(MidiQueue& queue) {
    for (MidiMessage& message : queue.messages) message = MidiMessage{};
    queue.read_index.store(0, std::memory_order_relaxed);
    queue.write_index.store(0, std::memory_order_release);
}

bool midi_queue_push(MidiQueue& queue, const MidiMessage& message) {
    // Spins until no other producer holds the flag; pop never takes it, so the engine thread does
    // not wait here.
    while (queue.producer_busy.test_and_set(std::memory_order_acquire)) {
    }
    int32_t slot = next_slot(queue.write_index.load(std::memory_order_relaxed));
    // The slot the reader consumed last is never refilled: that is what keeps
    // a full queue (63 events) distinct from an empty one.
    bool room = slot != queue.read_index.load(std::memory_order_acquire);
    if (room) {
        queue.messages[slot] = message;
        queue.write_index.store(slot, std::memory_order_release);
    }
    queue.producer_busy.clear(std::memory_order_release);
    return room;
}

bool midi_queue_push(MidiQueue& queue, uint8_t controller, uint8_t value) {
    return midi_queue_push(queue, MidiMessage{0xB0, controller, value});
}

bool midi_queue_pop(MidiQueue& queue, MidiMessage& message) {
    int32_t read = queue.read_index.load(std::memory_order_relaxed);
    if (read == queue.write_index.load(std::memory_order_acquire)) return false;
    int32_t slot = next_slot(read);
    // Advancing read_index before copying holds because a producer never writes the slot that
    // read_index names.
    queue.read_index.store(slot, std::memory_order_release);
    message = queue.messages[slot];
    return true;
}

bool midi_queue_pop(MidiQueue& queue, uint8_t& controller, uint8_t& value) {
    MidiMessage message;
    if (!midi_queue_pop(queue, message)) return false;
    controller = message.data1;
    value = message.data2;
    return true;
}

void midi_input_callback(void* user, uint32_t, const uint8_t* bytes, uint32_t length) {
    if (!user || !bytes || length < 2) return;
    auto& queue = *static_cast<MidiQueue*>(user);
    if (bytes[0] >= 0xF0 && bytes[0] <= 0xF7) {
        if (queue.system_bytes != nullptr) queue.system_bytes(queue.system_user, bytes, length);
        return;
    }
    const bool wanted = queue.channel_messages || (bytes[0] & 0xF0) == 0xB0;
    // Only the exact length for the status passes, so a first byte below 0x80 or a real-time byte,
    // whose length is 0, is dropped; data bytes above 0x7F are rejected next.
    if (!wanted || length != midi_message_length(bytes[0])) return;
    if (bytes[1] > 0x7F || (length == 3 && bytes[2] > 0x7F)) return;
    midi_queue_push(queue, MidiMessage{bytes[0], bytes[1], length == 3 ? bytes[2] : uint8_t(0)});
}

}  // namespace quild
