// The named variables of the mixer, as "value" events name them, and what the
// variable recorder remembers between frames. Which field of the running show
// each name stands for is said in show/show_variables.h.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quild {

inline constexpr int kVariableCount = 5;

// The names in row order.
inline constexpr const char* kVariableNames[kVariableCount] = {
    "cross_fade", "fader_invert", "fader_outline", "seq_play", "fader_map_num",
};

struct VariablesState {
    std::array<int32_t, kVariableCount> last_recorded{-1, -1, -1, -1, -1};
};

// Row index of the variable called `name`, or -1.
int find_variable(std::string_view name);
const char* variable_name(int row);

}  // namespace quild
