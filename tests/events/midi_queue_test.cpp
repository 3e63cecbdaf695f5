/*
 * Tests MidiQueue, the ring of MIDI input passed between a producing thread and the engine, and
 * drain_midi_queue, which empties it into the engine's sequence and applies each entry.
 * midi_input_callback filters raw messages by mode. By default only three-byte control changes are
 * queued, as controller/value pairs. With channel_messages set, each channel message of its
 * correct length is queued whole as a MidiMessage. When a system_bytes hook is set, system
 * messages go to the hook and not to the queue. The queue holds 63 events, keeps their order, and
 * refuses a push when full.
 */
#include "events/midi_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "events/sequence.h"
#include "shell/shell.h"
#include "show/engine.h"

namespace quild {
namespace {

// Pops until the queue reports empty, widening each controller/value pair to ints for comparison.
std::vector<std::pair<int, int>> pop_all(MidiQueue& q) {
    std::vector<std::pair<int, int>> out;
    uint8_t c = 0, v = 0;
    while (midi_queue_pop(q, c, v)) out.push_back({c, v});
    return out;
}

// Forty pushes and pops first move both indexes to 40, so filling 63 entries crosses the end of
// the ring. The 64th push fails without disturbing the stored entries, and emptying the queue
// makes room again.
TEST(MidiQueue, HoldsSixtyThreeEventsInOrderAndDropsTheNext) {
    MidiQueue q;
    // Start away from slot 0 so the ring wraps while filling.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(midi_queue_push(q, 1, 1));
    pop_all(q);
    for (int i = 0; i < 63; ++i) EXPECT_TRUE(midi_queue_push(q, uint8_t(i), uint8_t(100 - i)));
    EXPECT_FALSE(midi_queue_push(q, 99, 99));
    auto events = pop_all(q);
    ASSERT_EQ(events.size(), 63u);
    for (int i = 0; i < 63; ++i) EXPECT_EQ(events[i], std::make_pair(i, 100 - i));
    EXPECT_TRUE(midi_queue_push(q, 7, 8));  // room again

    // clear_midi_queue empties the queue and sets both indexes back to 0.
    clear_midi_queue(q);
    EXPECT_TRUE(pop_all(q).empty());
    EXPECT_EQ(q.read_index.load(), 0);
    EXPECT_EQ(q.write_index.load(), 0);
}

// In the default mode a message is queued only when it is a control change (0xB0 to 0xBF) of
// exactly three bytes with both data bytes below 0x80. It is queued as its controller and value,
// without the channel.
TEST(MidiQueue, CallbackQueuesControlChangesOnly) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool queued;
    };
    const Case cases[] = {
        {{0xB3, 101, 64}, true},  // control change on channel 4
        {{0xB0, 0, 127}, true},      {{0xBF, 118, 0}, true},
        {{0x90, 60, 100}, false},  // note on
        {{0xC0, 5}, false},        // program change: two bytes
        {{0xB0, 101}, false},      // short
        {{0xB0, 101, 64, 0}, false}, {{0xF0, 0x7E, 0xF7}, false},
        {{0xB0, 0x80, 64}, false},  // not a data byte
    };
    for (const Case& c : cases) {
        MidiQueue q;
        midi_input_callback(&q, 0, c.bytes.data(), uint32_t(c.bytes.size()));
        auto events = pop_all(q);
        ASSERT_EQ(events.size(), c.queued ? 1u : 0u) << int(c.bytes[0]);
        if (c.queued) {
            EXPECT_EQ(events[0], std::make_pair(int(c.bytes[1]), int(c.bytes[2])));
        }
    }
}

// With a controller map every channel message is queued whole, at its own
// length; system messages and wrong lengths still are not.
TEST(MidiQueue, CallbackQueuesEveryChannelMessageForAMap) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool queued;
    };
    const Case cases[] = {
        {{0x90, 60, 100}, true}, {{0x80, 60, 0}, true},     {{0xE0, 0, 64}, true},
        {{0xC5, 5}, true},       {{0xD0, 9}, true},         {{0xB0, 7, 1}, true},
        {{0xC5, 5, 0}, false},  // program change is two bytes
        {{0x90, 60}, false},     {{0x90, 60, 0x80}, false}, {{0xF2, 1, 2}, false},
    };
    for (const Case& c : cases) {
        MidiQueue q;
        q.channel_messages = true;
        midi_input_callback(&q, 0, c.bytes.data(), uint32_t(c.bytes.size()));
        MidiMessage m;
        // The MidiMessage overload of midi_queue_pop returns the whole message, and a two-byte
        // kind comes back with data2 0.
        ASSERT_EQ(midi_queue_pop(q, m), c.queued) << int(c.bytes[0]);
        if (!c.queued) continue;
        EXPECT_EQ(m.status, c.bytes[0]);
        EXPECT_EQ(m.data1, c.bytes[1]);
        EXPECT_EQ(m.data2, c.bytes.size() == 3 ? c.bytes[2] : 0);
    }
}

// A follower of MIDI timecode hooks the system messages; channel messages
// take the queue as before.
TEST(MidiQueue, SystemMessagesGoToTheHookOnly) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool hooked;
        bool queued;
    };
    const Case cases[] = {
        {{0xF1, 0x25}, true, false},  // a quarter frame
        {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 0, 0, 0xF7}, true, false},
        {{0xB0, 7, 1}, false, true},
        {{0x90, 60, 100}, false, true},
        {{0xF8}, false, false},  // a lone clock byte
    };
    for (const Case& c : cases) {
        MidiQueue q;
        q.channel_messages = true;
        std::vector<uint8_t> hooked;
        q.system_user = &hooked;
        q.system_bytes = [](void* user, const uint8_t* bytes, size_t size) {
            static_cast<std::vector<uint8_t>*>(user)->assign(bytes, bytes + size);
            return true;
        };
        // Each case checks that the hook got exactly the system message's bytes and that those
        // never reach the queue. A lone 0xF8 clock byte reaches neither.
        midi_input_callback(&q, 0, c.bytes.data(), uint32_t(c.bytes.size()));
        EXPECT_EQ(hooked, c.hooked ? c.bytes : std::vector<uint8_t>{}) << int(c.bytes[0]);
        MidiMessage m;
        EXPECT_EQ(midi_queue_pop(q, m), c.queued) << int(c.bytes[0]);
    }
}

// One producer and one consumer. Each event i is encoded as two 7-bit halves, (i & 0x7F, (i >> 7)
// & 0x7F), so each popped pair names its index; i = 300 gives (44, 2). The consumer spins until
// all 5000 arrive and checks their order, and a failed push is retried, so none is lost. dropped
// only counts those retries.
TEST(MidiQueue, ProducerThreadAndDrainLoseAndDuplicateNothing) {
    MidiQueue q;
    constexpr int kEvents = 5000;
    std::atomic<int> dropped{0};
    std::thread producer([&] {
        for (int i = 0; i < kEvents; ++i) {
            // Retry on a full queue so every event must come through exactly once.
            while (!midi_queue_push(q, uint8_t(i & 0x7F), uint8_t((i >> 7) & 0x7F))) {
                dropped.fetch_add(1, std::memory_order_relaxed);
                std::this_thread::yield();
            }
        }
    });
    int next = 0;
    uint8_t c = 0, v = 0;
    bool in_order = true;
    while (next < kEvents) {
        if (!midi_queue_pop(q, c, v)) continue;
        in_order = in_order && c == (next & 0x7F) && v == ((next >> 7) & 0x7F);
        ++next;
    }
    producer.join();
    EXPECT_TRUE(in_order);
    EXPECT_EQ(next, kEvents);
    // After the join the queue must be empty, so no event was delivered twice.
    EXPECT_FALSE(midi_queue_pop(q, c, v));
}

// Each queued pair becomes a "midi" entry whose argument is "controller,value". It is stamped with
// clock.show_time, marked fired and kept in queue order, and each entry is applied after it is
// recorded.
TEST(MidiDrain, RecordsEachEventAsMidiAtShowTimeAndAppliesIt) {
    auto engine = std::make_unique<Engine>();
    engine->clock.show_time = 1500;
    midi_queue_push(engine->midi_queue, 101, 64);
    midi_queue_push(engine->midi_queue, 7, 0);
    drain_midi_queue(*engine);

    std::vector<std::string> recorded;
    // The sequence is a linked list running from first up to the end pointer.
    for (SequenceEntry* e = &engine->sequence.first; e != engine->sequence.end; e = e->next) {
        EXPECT_EQ(e->time, 1500);
        EXPECT_EQ(e->fired, 1);
        recorded.push_back(std::string(e->name) + ":" + e->argument);
    }
    EXPECT_EQ(recorded, (std::vector<std::string>{"midi:101,64", "midi:7,0"}));
    uint8_t c = 0, v = 0;
    EXPECT_FALSE(midi_queue_pop(engine->midi_queue, c, v));
    // Applied in order: controller 101 moved the fader (twice its value), 7 came last.
    EXPECT_EQ(engine->mixer.state.cross_fade, 128);
    EXPECT_EQ(engine->mixer.input.midi_controller, 7);
}

}  // namespace
}  // namespace quild
