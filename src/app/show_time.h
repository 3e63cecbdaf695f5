// Show times written by people: "90", "90.5", "1:30", "1:30.250", "1:02:03.5".
#pragma once

#include <cstdint>
#include <string_view>

namespace quild::app {

// Reads seconds, MM:SS or HH:MM:SS, each with an optional fraction of up to
// three digits, into milliseconds. False for anything else, for minutes or
// seconds of 60 and more after a colon, and for times past 99:59:59.999.
bool parse_show_time(std::string_view text, int32_t& ms);

}  // namespace quild::app
