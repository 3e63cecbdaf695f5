// Readers of option values as people write them: whole numbers in a range,
// sizes ("1280x960"), show times ("1:30.250") and signed show times.
#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace quild {

// A whole decimal number (or, for floating-point T, a decimal) of at least
// `min_value` and at most `max_value`; `out` is unchanged when false.
template <typename T>
bool parse_number(std::string_view text, T& out, T min_value,
                  T max_value = std::numeric_limits<T>::max()) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min_value ||
        value > max_value)
        return false;
    out = value;
    return true;
}

// "1280x960" into width and height, both above 0.
bool parse_size(std::string_view text, int32_t& width, int32_t& height);

// Stores the text; false when it is empty.
bool set_text(std::string& field, std::string_view value);

// Reads seconds, MM:SS or HH:MM:SS, each with an optional fraction of up to
// three digits, into milliseconds. False for anything else, for minutes or
// seconds of 60 and more after a colon, and for times past 99:59:59.999.
bool parse_show_time(std::string_view text, int32_t& ms);

// A show time that may be negative: "-0.040", "1:00:00".
bool parse_signed_time(std::string_view text, int32_t& ms);

inline constexpr const char* kTimeHint =
    "write seconds, MM:SS or HH:MM:SS, e.g. 90, 1:30 or 1:30.250";

}  // namespace quild
