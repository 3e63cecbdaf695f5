// STUB: replaced by the variables table.
#include "events/variables.h"

#include "core/engine.h"

namespace quild {
int find_variable(std::string_view) { return -1; }
const char* variable_name(int) { return ""; }
int32_t& variable_ref(Engine& e, int) { return e.mixer.state.cross_fade; }
void record_variables(Engine&) {}
}  // namespace quild
