// The named variables of the mixer and their per-frame recorder.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quild {

struct Engine;

inline constexpr int kVariableCount = 5;

struct VariablesState {
    std::array<int32_t, kVariableCount> last_recorded{-1, -1, -1, -1, -1};
};

// Row index of the variable called `name`, or -1.
int find_variable(std::string_view name);
const char* variable_name(int row);
int32_t& variable_ref(Engine& engine, int row);
// Records every variable whose value differs from its last recorded value as a
// "value" event at the frame's show time.
void record_variables(Engine& engine);

}  // namespace quild
