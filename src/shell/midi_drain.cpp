// Turns the MIDI messages the input threads queued since the last frame into
// score events, in the order they arrived. A message a rule of the controller
// map claims becomes that rule's events, recorded and applied as live events
// are; any other control change is recorded as a "midi" entry at the current
// show time and applied.
#include <cstdio>

#include "events/control_match.h"
#include "events/midi_queue.h"
#include "events/sequence.h"
#include "shell/shell.h"
#include "show/control_learning.h"
#include "show/controller_echo.h"
#include "show/dispatch.h"
#include "show/engine.h"
#include "show/feedback.h"
#include "show/live_sources.h"

namespace quild {

namespace {

void apply_mapped_event(void* user, const char* name, const char* argument) {
    apply_live_event(*static_cast<Engine*>(user), name, argument);
}

}  // namespace

void drain_midi_queue(Engine& engine) {
    MidiMessage message;
    char argument[16];
    while (midi_queue_pop(engine.midi_queue, message)) {
        if (learn_from_midi(engine, message)) continue;
        // The map's rules, then those learnt since the show began.
        const bool mapped =
            match_midi(engine.controls, engine.cc14_pairs, message, &engine, apply_mapped_event);
        const bool learnt =
            match_midi(engine.learned, engine.cc14_pairs, message, &engine, apply_mapped_event);
        note_controller_input(engine, message);
        if (mapped || learnt) continue;
        if ((message.status & 0xF0) != 0xB0) continue;
        std::snprintf(argument, sizeof argument, "%d,%d", message.data1, message.data2);
        record_event(engine.sequence, engine.clock.show_time, "midi", argument);
        note_applied_event(engine.feedback, "midi", argument);
        apply_controller(engine, message.data1, message.data2);
    }
}

}  // namespace quild
