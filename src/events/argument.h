// An event's argument as the engine reads it: the first field runs up to the
// first comma, the second from there to the next comma. Numbers are read like
// atoi (leading white space, a sign, digits up to the first other character,
// 0 when there are none), saturating at the 32-bit limits instead of
// overflowing; the score checker asks for a stricter form, `is_number`.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace quild {

struct ArgumentFields {
    std::string_view first;
    std::string_view second;
    std::string_view rest;  // everything after the second comma
};

inline ArgumentFields split_argument(std::string_view argument) {
    ArgumentFields f;
    const size_t comma = argument.find(',');
    f.first = argument.substr(0, comma);
    if (comma == std::string_view::npos) return f;
    std::string_view rest = argument.substr(comma + 1);
    const size_t next = rest.find(',');
    f.second = rest.substr(0, next);
    if (next != std::string_view::npos) f.rest = rest.substr(next + 1);
    return f;
}

inline int32_t read_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
    }
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// An optional sign and at least one digit, nothing else: what a score author
// means by a number.
inline bool is_number(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

}  // namespace quild
