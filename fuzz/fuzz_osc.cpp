// One OSC datagram, as the receiver thread hands it on: liblo decodes it (or
// the bundle walker opens it first), the show's callbacks queue what it asks
// for, and the next frame drains both queues, recording and dispatching each
// event on the default show. A frame is mixed when something was queued.
//
// Whatever reaches the live queue must be an event a live source may send:
// the callbacks' filter and the queue's cut to the slot sizes must never let
// anything else through.
#include <cstdint>
#include <cstring>
#include <vector>

#include "events/midi_queue.h"
#include "events/outside_text.h"
#include "events/sequence.h"
#include "live/live_input.h"
#include "loaded_show.h"
#include "mixer/mixer.h"
#include "platform/osc/osc_receiver.h"
#include "shell/shell.h"
#include "show/engine.h"
#include "show/live_sources.h"

namespace {

// The receiver reads datagrams into a buffer of this size and ignores longer ones.
constexpr size_t kReceiveBuffer = 65536;

// Fails the input when a queued event is not one a live source may send.
void check_live_queue(const quild::LiveQueue& queue) {
    const int32_t write = queue.write_index.load();
    for (int32_t i = queue.read_index.load(); i != write;) {
        i = (i + 1) % quild::kLiveQueueSlots;
        const quild::LiveEvent& event = queue.slots[i];
        if (std::memchr(event.name, 0, sizeof event.name) == nullptr ||
            std::memchr(event.argument, 0, sizeof event.argument) == nullptr ||
            !quild::is_live_event(event.name, event.argument))
            __builtin_trap();
    }
}

// Back to the show as loaded, between inputs: no score, empty decks, the
// mixer and variables at rest. Effects keep their live blocks, as the
// dispatch target's do.
void settle(quild::Engine& engine) {
    quild::clear_sequence(engine.sequence);
    quild::reset_mixer_state(engine.mixer);
    for (quild::Deck& deck : engine.mixer.decks) {
        deck.effect = -1;
        deck.saved.clear();
    }
    engine.variables = quild::VariablesState{};
    quild::clear_midi_queue(engine.midi_queue);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quild::fuzz::loaded_show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kReceiveBuffer) return -1;  // never reaches the decoder
    quild::Engine& engine = quild::fuzz::loaded_show();
    settle(engine);

    quild::platform::OscHandlers handlers;
    handlers.user = &engine;
    handlers.event = quild::osc_event;
    handlers.controller = quild::osc_controller;
    handlers.raw_midi = quild::osc_raw_midi;
    handlers.ignored = quild::osc_ignored;
    // The decoder may reorder the bytes: it gets a copy, as it gets the
    // receiver's buffer.
    static std::vector<uint8_t> datagram(kReceiveBuffer);
    if (size) std::memcpy(datagram.data(), data, size);
    const uint32_t ignored_before = engine.live.osc_ignored.load();
    quild::platform::handle_osc_packet(datagram.data(), size, handlers);

    const quild::LiveQueue& queue = engine.live.queue;
    const bool queued = queue.read_index.load() != queue.write_index.load() ||
                        engine.midi_queue.read_index.load() != engine.midi_queue.write_index.load();
    // Nothing queued: the packet must have been counted as ignored, unless it
    // was a bundle with no messages in it.
    const bool bundle = size >= 8 && std::memcmp(data, "#bundle", 8) == 0;
    if (!queued && !bundle && engine.live.osc_ignored.load() == ignored_before) __builtin_trap();
    check_live_queue(queue);

    quild::drain_midi_queue(engine);
    quild::drain_live_events(engine);
    if (queued) quild::mix_frame(engine.mixer, quild::mixer_frames(engine), 1);
    return 0;
}
