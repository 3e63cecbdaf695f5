// The named variables (events/variables.h) as fields of the running show,
// and their per-frame recorder.
#pragma once

#include <cstdint>

namespace quild {

struct Engine;

// The field the variable of row `row` stands for; row 0 for any other row.
int32_t& variable_ref(Engine& engine, int row);
// Records every variable whose value differs from its last recorded value as a
// "value" event at the frame's show time.
void record_variables(Engine& engine);

}  // namespace quild
