/*
 * Turns show times such as "90", "1:30.250" or "1:02:03.5" into milliseconds. Up to three
 * colon-separated whole numbers are read, each rejected past nine digits so the int64 sums cannot
 * overflow; a fraction after the dot is read separately.
 */
#include "app/show_time.h"

#include <charconv>

namespace quild::app {
namespace {

// 356399999 ms, which fits in the int32_t result.
constexpr int64_t kLimit = 99 * 3600000LL + 59 * 60000LL + 59 * 1000LL + 999;

bool whole(std::string_view text, int64_t& out) {
    // Nine digits at most keeps each part small enough that later multiplications stay within
    // int64.
    if (text.empty() || text.size() > 9) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

bool parse_show_time(std::string_view text, int32_t& ms) {
    int64_t fraction_ms = 0;
    if (size_t dot = text.find('.'); dot != std::string_view::npos) {
        std::string_view digits = text.substr(dot + 1);
        if (digits.empty() || digits.size() > 3) return false;
        int64_t value = 0;
        if (!whole(digits, value)) return false;
        // Pads the fraction to milliseconds: ".5" gives 500 and ".25" gives 250.
        for (size_t i = digits.size(); i < 3; ++i) value *= 10;
        fraction_ms = value;
        text = text.substr(0, dot);
    }
    int64_t parts[3] = {};
    int count = 0;
    for (;;) {
        size_t colon = text.find(':');
        // A fourth part is turned down before it is parsed.
        if (count == 3) return false;
        if (!whole(text.substr(0, colon), parts[count])) return false;
        ++count;
        if (colon == std::string_view::npos) break;
        text = text.substr(colon + 1);
    }
    int64_t seconds = 0;
    for (int i = 0; i < count; ++i) {
        // Only the first part may be 60 or more, so "90:00" is taken as 5400 seconds.
        if (i > 0 && parts[i] >= 60) return false;
        seconds = seconds * 60 + parts[i];
    }
    // "1:30.250" gives parts 1 and 30, so 90 seconds, plus 250 ms: 90250.
    const int64_t total = seconds * 1000 + fraction_ms;
    if (total > kLimit) return false;
    ms = int32_t(total);
    return true;
}

}  // namespace quild::app
