/*
 * Maps each variable row to a mixer field and records every change as a "value" event in the score
 * at the frame's show time.
 */
#include "show/show_variables.h"

#include <cstdio>

#include "events/event_table.h"
#include "events/variables.h"
#include "show/engine.h"

namespace quild {

int32_t& variable_ref(Engine& engine, int row) {
    MixerState& state = engine.mixer.state;
    // Row 0, and any row outside 1 to 4, gives the cross-fade.
    switch (row) {
        case 1:
            return state.fader_invert;
        case 2:
            return state.fader_outline;
        case 3:
            return state.seq_play;
        case 4:
            return engine.mixer.fader_map_num;
        default:
            return state.cross_fade;
    }
}

void record_variables(Engine& engine) {
    for (int row = 0; row < kVariableCount; ++row) {
        const int32_t value = variable_ref(engine, row);
        int32_t& last = engine.variables.last_recorded[size_t(row)];
        if (value == last) continue;
        char argument[32];
        std::snprintf(argument, sizeof argument, "%s,%d", kVariableNames[row], int(value));
        // The last value is updated as it is recorded, so an unchanged value is not recorded again
        // on the next frame. The argument is the row's name, a comma and the value.
        last = value;
        record_event(engine.sequence, engine.clock.show_time, event_name(EventId::Value), argument);
    }
}

}  // namespace quild
