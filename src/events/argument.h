// The fields of an event's argument as the interpreter reads them: the first
// runs up to the first comma, the second from there to the next comma.
#pragma once

#include <string_view>

namespace quild {

struct ArgumentFields {
    std::string_view first;
    std::string_view second;
};

inline ArgumentFields split_argument(std::string_view argument) {
    ArgumentFields f;
    const size_t comma = argument.find(',');
    f.first = argument.substr(0, comma);
    if (comma == std::string_view::npos) return f;
    std::string_view rest = argument.substr(comma + 1);
    f.second = rest.substr(0, rest.find(','));
    return f;
}

}  // namespace quild
