// A plugin in use and the parameters a show gave it: plain data, so that a
// deck's block, the filter chains and the fader's mixer travel in snapshots,
// swaps and copies like any other state. Parameters no event set keep the
// plugin's own defaults.
#pragma once

#include <cstdint>
#include <string_view>

namespace quild {

inline constexpr int32_t kSlotParams = 32;     // parameters a show can set per plugin
inline constexpr int32_t kSlotNameBytes = 32;  // "frei0r." and a file name, NUL-terminated
inline constexpr int32_t kMaxFilters = 4;      // filters in a deck's chain

struct PluginSlot {
    char name[kSlotNameBytes] = {};
    uint64_t set = 0;  // bit i: parameter i was set by an event
    double values[kSlotParams][3] = {};
};

std::string_view slot_name(const PluginSlot& slot);
// Empties the slot, or names `name` with no parameter set; false (slot
// unchanged) when the name does not fit.
bool set_slot_name(PluginSlot& slot, std::string_view name);

// Where a param event goes: "fader" (deck -1), "down"/"up" (deck 0/1, the
// deck's source, filter 0) or "downN"/"upN" (the deck's N-th filter, 1-4).
struct PluginTarget {
    int32_t deck = -1;
    int32_t filter = 0;
};
// False for any other word.
bool parse_plugin_target(std::string_view word, PluginTarget& target);

// A decimal number with an optional sign, fraction and exponent, and nothing
// else (no spaces, no hex, no inf or nan): what a param event's value holds.
bool parse_decimal(std::string_view text, double& out);

// Reads a parameter value of `type` (kFrei0rDouble, ...): a number for double
// and bool, "R:G:B" for a colour, "X:Y" for a position. Numbers are decimal
// with an optional sign, fraction and exponent, and nothing else. False for
// any other text and for strings (which a show cannot set).
bool parse_param_value(int32_t type, std::string_view text, double out[3]);

}  // namespace quild
