// Turns the controller changes the MIDI input threads queued since the last
// frame into score events: each is recorded as a "midi" entry at the current
// show time and applied, in the order they arrived.
#include <cstdio>

#include "events/midi_queue.h"
#include "events/sequence.h"
#include "shell/shell.h"
#include "show/dispatch.h"
#include "show/engine.h"

namespace quild {

void drain_midi_queue(Engine& engine) {
    uint8_t controller = 0;
    uint8_t value = 0;
    char argument[16];
    while (midi_queue_pop(engine.midi_queue, controller, value)) {
        std::snprintf(argument, sizeof argument, "%d,%d", controller, value);
        record_event(engine.sequence, engine.clock.show_time, "midi", argument);
        apply_controller(engine, controller, value);
    }
}

}  // namespace quild
