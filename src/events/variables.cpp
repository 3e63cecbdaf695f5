/*
 * Maps variable names to their rows in kVariableNames and back; unknown names give -1, bad rows
 * "".
 */
#include "events/variables.h"

namespace quild {

int find_variable(std::string_view name) {
    for (int row = 0; row < kVariableCount; ++row) {
        if (name == kVariableNames[row]) return row;
    }
    return -1;
}

const char* variable_name(int row) {
    return row >= 0 && row < kVariableCount ? kVariableNames[row] : "";
}

}  // namespace quild
