/*
 * Reads option values as people write them. parse_size splits at the first 'x' and reads both
 * sides as whole numbers. parse_show_time takes off an optional fraction, splits the rest at
 * colons, and checks each part with `whole`. parse_signed_time strips a leading '-' and reuses
 * parse_show_time.
 */
#include "show/option_values.h"

namespace quild {
namespace {

// 99:59:59.999 in milliseconds, which is 359999999; it fits in int32_t.
constexpr int64_t kTimeLimit = 99 * 3600000LL + 59 * 60000LL + 59 * 1000LL + 999;

bool whole(std::string_view text, int64_t& out) {
    // Nine digits at most, so a part stays far from int64_t overflow when multiplied by 60 and by
    // 1000. from_chars takes a leading '-', which out >= 0 then refuses.
    if (text.empty() || text.size() > 9) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

bool parse_size(std::string_view text, int32_t& width, int32_t& height) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    int32_t w = 0, h = 0;
    // "1280x960x2" fails, because "960x2" is not a whole number. Both sides must be at least 1.
    if (!parse_number<int32_t>(text.substr(0, x), w, 1) ||
        !parse_number<int32_t>(text.substr(x + 1), h, 1))
        return false;
    width = w;
    height = h;
    return true;
}

bool set_text(std::string& field, std::string_view value) {
    field = value;
    // The empty text is still stored even though false is returned.
    return !value.empty();
}

bool parse_show_time(std::string_view text, int32_t& ms) {
    int64_t fraction_ms = 0;
    if (size_t dot = text.find('.'); dot != std::string_view::npos) {
        std::string_view digits = text.substr(dot + 1);
        if (digits.empty() || digits.size() > 3) return false;
        int64_t value = 0;
        if (!whole(digits, value)) return false;
        // Scales to milliseconds: ".25" gives 25, then 250; ".5" gives 500.
        for (size_t i = digits.size(); i < 3; ++i) value *= 10;
        fraction_ms = value;
        text = text.substr(0, dot);
    }
    int64_t parts[3] = {};
    int count = 0;
    for (;;) {
        size_t colon = text.find(':');
        // A fourth colon-separated part is refused.
        if (count == 3) return false;
        if (!whole(text.substr(0, colon), parts[count])) return false;
        ++count;
        if (colon == std::string_view::npos) break;
        text = text.substr(colon + 1);
    }
    int64_t seconds = 0;
    for (int i = 0; i < count; ++i) {
        // Only the first part is unbounded. "1:30.250" gives parts {1, 30}, which is 90 seconds
        // and 90250 ms in total; "90" gives 90000.
        if (i > 0 && parts[i] >= 60) return false;
        seconds = seconds * 60 + parts[i];
    }
    const int64_t total = seconds * 1000 + fraction_ms;
    if (total > kTimeLimit) return false;
    ms = int32_t(total);
    return true;
}

bool parse_signed_time(std::string_view text, int32_t& ms) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (!parse_show_time(text, ms)) return false;
    // "-0.040" gives -40.
    if (negative) ms = -ms;
    return true;
}

}  // namespace quild
