// The five named variables of the mixer and the recorder that writes each
// change into the score as a "value" event.
#include "events/variables.h"

#include <cstdio>

#include "show/engine.h"

namespace quild {
namespace {

const char* const kNames[kVariableCount] = {"cross_fade", "fader_invert", "fader_outline",
                                            "seq_play", "fader_map_num"};

}  // namespace

int find_variable(std::string_view name) {
    for (int row = 0; row < kVariableCount; ++row) {
        if (name == kNames[row]) return row;
    }
    return -1;
}

const char* variable_name(int row) {
    return row >= 0 && row < kVariableCount ? kNames[row] : "";
}

int32_t& variable_ref(Engine& engine, int row) {
    MixerState& state = engine.mixer.state;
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
        std::snprintf(argument, sizeof argument, "%s,%d", kNames[row], int(value));
        last = value;
        record_event(engine.sequence, engine.clock.show_time, "value", argument);
    }
}

}  // namespace quild
