// The controller map of a text the test expects to read without errors.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "events/control_map.h"

namespace quild {

inline ControlMap parsed(const char* text) {
    ControlMap map;
    std::vector<ControlMapError> errors;
    parse_control_map(text, map, errors);
    EXPECT_TRUE(errors.empty()) << errors.front().line << ": " << errors.front().text;
    return map;
}

}  // namespace quild
