// Feedback over a real loopback socket: what each frame sends, decoded by
// liblo as a control surface's OSC stack would, and that neither a frame's
// feedback nor a mapped message's way through the drain allocates.
#include "show/feedback.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "platform/osc_sender.h"
#include "show/engine.h"

// Allocations while `counting` is set, on any thread of this test program.
namespace {
// Read with relaxed order inside the allocator. The test sets it only around the measured frames,
// so setup, parsing and decoding in take() are never counted.
std::atomic<bool> counting{false};
// Counts calls into the allocator while counting is set. Frees are not counted, so one new and
// delete pair adds one.
std::atomic<int> allocations{0};
}  // namespace

// The whole family of plain allocation functions, so that every new and
// delete pair meets here (a sanitizer checks that they match).
static void* counted_allocation(size_t size) {
    // malloc(0) may return null, so a zero size asks for one byte. A null return then always means
    // real exhaustion, which the throwing operator new turns into bad_alloc.
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
    return std::malloc(size ? size : 1);
}
// Out of line, so that no call site sees a free() of what new returned.
[[gnu::noinline]] static void release(void* p) {
    std::free(p);
}
// Every operator new and new[] form in this program ends in counted_allocation. Each allocation is
// counted once, whichever form made it.
void* operator new(size_t size) {
    if (void* p = counted_allocation(size)) return p;
    throw std::bad_alloc();
}
// The array form forwards to the scalar one, so it is counted once, not twice.
void* operator new[](size_t size) {
    return operator new(size);
}
// The nothrow forms return null on failure instead of throwing.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return counted_allocation(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return counted_allocation(size);
}
// All delete forms, sized and nothrow included, free through release(). The sized forms ignore the
// size.
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, size_t) noexcept {
    release(p);
}
void operator delete[](void* p, size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}

namespace quild {
namespace {

// Stands in for a control surface. It is a UDP socket bound to loopback with port 0, so the system
// picks a free port, which getsockname then reads back for the sender to target.
struct Listener {
    int socket = -1;
    uint16_t port = 0;

    Listener() {
        socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    // Closes the socket when the fixture is torn down, after each test.
    ~Listener() { ::close(socket); }

    // Every datagram waiting, as "address args...", decoded by liblo.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        // Each poll waits up to 50 ms. take() therefore returns only after 50 quiet milliseconds,
        // having drained every datagram the frame sent before that.
        pollfd fd{socket, POLLIN, 0};
        uint8_t buffer[512];
        while (::poll(&fd, 1, 50) > 0) {
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            // A failed or empty receive ends the drain and keeps what was read so far.
            if (n <= 0) break;
            int result = 0;
            lo_message m = lo_message_deserialise(buffer, size_t(n), &result);
            // A datagram liblo cannot parse is kept as the word "undecodable", so a malformed send
            // shows up in the comparison instead of vanishing.
            if (m == nullptr) {
                out.push_back("undecodable");
                continue;
            }
            // An OSC message begins with its null-terminated address, so reading the buffer as a C
            // string yields just the address.
            std::string text(reinterpret_cast<const char*>(buffer));
            const std::string types = lo_message_get_types(m);
            lo_arg** argv = lo_message_get_argv(m);
            for (size_t i = 0; i < types.size(); ++i) {
                text += ' ';
                if (types[i] == 's') text += reinterpret_cast<const char*>(argv[i]);
                if (types[i] == 'i') text += std::to_string(argv[i]->i);
                // Floats are shown in thousandths, truncated. A float of 0.1 reads as "100ms",
                // which is how show time 100 appears in the expectations. Type tags other than s,
                // i and f add only a space.
                if (types[i] == 'f') text += std::to_string(int(argv[i]->f * 1000)) + "ms";
            }
            lo_message_free(m);
            out.push_back(text);
        }
        return out;
    }
};

// Each test gets a fresh engine, listener and sender. SetUp points the engine's feedback at the
// sender, which aims at the listener's port, so every send lands in listener.take().
struct FeedbackFixture : ::testing::Test {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Listener listener;
    platform::OscSender sender;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sender.open("127.0.0.1:" + std::to_string(listener.port), error)) << error;
        engine->feedback.out = &sender;
        // With the default effect table, deck effect indices have names. In the steps below, 2
        // sends "quild_tv" and 0 sends "quild".
        engine->mixer.effects = default_effect_table();
    }
};

// The steps share one engine and run in order, because each expectation depends on what the
// earlier frames already sent. At 99 ms nothing is due. At 100 ms, 100 ms after the time sent at
// 0, the time goes out again. At 150 ms only the fader and deck 0 changed, so only they are sent.
// Going back to 40 ms sends the time at once, without waiting.
TEST_F(FeedbackFixture, EachFrameSendsItsEventsAndWhatChanged) {
    struct Step {
        const char* what;
        int32_t show_time;
        void (*change)(Engine& e);
        std::vector<std::string> sent;
    };
    const Step steps[] = {
        {"the first frame sends everything",
         0,
         [](Engine& e) {
             note_applied_event(e.feedback, "fader", "strobo");
             std::strcpy(e.mixer.state.transition_name, "strobo");
             e.mixer.decks[1].effect = 2;
         },
         {"/quild/event fader strobo", "/quild/fader 0", "/quild/transition strobo",
          "/quild/deck down ", "/quild/deck up quild_tv", "/quild/time 0ms"}},
        {"nothing changed within 100 ms", 99, [](Engine&) {}, {}},
        {"time once 100 ms have passed", 100, [](Engine&) {}, {"/quild/time 100ms"}},
        {"fader and deck on change",
         150,
         [](Engine& e) {
             e.mixer.state.cross_fade = 255;
             e.mixer.decks[0].effect = 0;
         },
         {"/quild/fader 255", "/quild/deck down quild"}},
        {"a jump back sends the time at once",
         40,
         [](Engine& e) { note_applied_event(e.feedback, "midi", "101,3"); },
         {"/quild/event midi 101,3", "/quild/time 40ms"}},
    };
    for (const Step& step : steps) {
        // The clock is set before the change and the send, so the frame reports the time of this
        // step.
        engine->clock.show_time = step.show_time;
        step.change(*engine);
        send_feedback(*engine);
        EXPECT_EQ(listener.take(), step.sent) << step.what;
    }
    // Every send reached the socket; none was dropped inside the sender.
    EXPECT_EQ(sender.dropped(), 0u);
}

TEST_F(FeedbackFixture, AFrameKeepsItsFirst64EventsAndASeekOnlyItsLast) {
    // 70 events into a frame that holds kFeedbackEventsPerFrame. The test expects that to be 64:
    // the first 64 are kept and the last 6 are counted as lost.
    for (int i = 0; i < 70; ++i) note_applied_event(engine->feedback, "midi", std::to_string(i));
    EXPECT_EQ(engine->feedback.applied_count, kFeedbackEventsPerFrame);
    EXPECT_EQ(engine->feedback.applied_lost, 6u);
    clear_applied_events(engine->feedback);  // a replayed frame that was never shown
    note_applied_event(engine->feedback, "mixer", "swap_effects");
    // These lines mark time, fader, both decks and the transition as already sent, with the values
    // this engine holds. That leaves the one event recorded after the clear as the frame's only
    // send.
    engine->feedback.time_sent = 0;
    engine->feedback.fader = 0;
    engine->feedback.deck_effect[0] = engine->feedback.deck_effect[1] = -1;
    engine->feedback.transition_sent = true;
    send_feedback(*engine);
    EXPECT_EQ(listener.take(), std::vector<std::string>{"/quild/event mixer swap_effects"});
}

// A frame's feedback and the matching of its MIDI messages are done on fixed
// buffers. (Recording an event adds a score entry, as for every live event.)
TEST_F(FeedbackFixture, NeitherFeedbackNorMatchingAllocates) {
    // The cc14 rule reads controller 7 with 39 as its paired second half. Below, B0 7 and B0 39
    // both feed that rule.
    std::vector<ControlMapError> errors;
    parse_control_map("note * 36 -> fader,luma_key\ncc14 1 7 -> value,cross_fade,{value:0..255}\n",
                      engine->controls, errors);
    ASSERT_TRUE(errors.empty());
    // The first frame sends everything and is drained before counting starts, so any first-use
    // allocation in sending or decoding is left out.
    send_feedback(*engine);  // the first frame's sends
    listener.take();

    // The lambda captures nothing, so it converts to the plain function pointer that match_midi
    // takes. The engine goes through the user pointer instead.
    auto apply = [](void* user, const char* name, const char* argument) {
        note_applied_event(static_cast<Engine*>(user)->feedback, name, argument);
    };
    counting = true;
    for (int frame = 1; frame <= 20; ++frame) {
        // Frames are 60 ms apart, so the time is due roughly every second frame. The cross-fade
        // changes every frame, so the fader is sent every frame.
        engine->clock.show_time = frame * 60;
        for (const MidiMessage& m : {MidiMessage{0x90, 36, 100}, MidiMessage{0xB0, 7, 1},
                                     MidiMessage{0xB0, 39, uint8_t(frame)}})
            match_midi(engine->controls, engine->cc14_pairs, m, engine.get(), apply);
        engine->mixer.state.cross_fade = frame;
        send_feedback(*engine);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // More than 60 datagrams shows the frames really sent, so a count of zero does not come from
    // doing nothing. take() runs after counting stops because it allocates.
    EXPECT_GT(listener.take().size(), 60u);
}

}  // namespace
}  // namespace quild
