/*
 * Turns a show's text into plugin slot contents: a name in a fixed buffer, the deck and filter a
 * param event targets, and parameter values of up to three doubles each. Every parser refuses
 * malformed text outright instead of reading part of it.
 */
#include "resources/frei0r/plugin_slot.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "resources/frei0r/frei0r_abi.h"

namespace quild {

bool parse_decimal(std::string_view text, double& out) {
    // The 40-byte cap keeps any accepted text, plus its NUL, within the 48-byte copy below.
    if (text.empty() || text.size() > 40) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    // One leading plus is skipped because from_chars refuses it, so "+1.5e2" reads as 150.
    if (*first == '+') ++first;
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
    // This C++ library reads no floating point with from_chars: strtod on a
    // copy, refusing what strtod would take and from_chars would not.
    char copy[48] = {};
    const size_t size = size_t(last - first);
    // strtod would also take leading spaces, hex, inf and nan, so those are refused before it
    // runs.
    if (size == 0 || std::strchr(" \t\n+xXnNiI", *first) != nullptr ||
        std::memchr(first, 'x', size) != nullptr || std::memchr(first, 'X', size) != nullptr)
        return false;
    std::memcpy(copy, first, size);
    char* end = nullptr;
    out = std::strtod(copy, &end);
    // isfinite refuses overflow such as "1e999", which strtod returns as infinity.
    return end == copy + size && std::isfinite(out);
#else
    const auto [end, error] = std::from_chars(first, last, out);
    return error == std::errc() && end == last && std::isfinite(out);
#endif
}

namespace {

// Splits "a:b:c" into exactly `count` numbers.
bool parse_numbers(std::string_view text, int32_t count, double out[3]) {
    for (int32_t i = 0; i < count; ++i) {
        const size_t colon = text.find(':');
        const bool last = i == count - 1;
        // Every piece but the last must end in a colon and the last must have none: with three
        // numbers, "1:0.5:0" passes while "1:2" and "1:2:3:4" fail.
        if (last != (colon == std::string_view::npos)) return false;
        if (!parse_decimal(text.substr(0, colon), out[i])) return false;
        if (!last) text.remove_prefix(colon + 1);
    }
    return true;
}

}  // namespace

std::string_view slot_name(const PluginSlot& slot) {
    // strnlen stops at the buffer's end even when a name fills all 32 bytes.
    return std::string_view(slot.name, strnlen(slot.name, sizeof slot.name));
}

bool set_slot_name(PluginSlot& slot, std::string_view name) {
    // At most 31 bytes, leaving room for the NUL; the whole slot, set mask and values included, is
    // then reset.
    if (name.size() >= sizeof slot.name) return false;
    slot = PluginSlot{};
    std::memcpy(slot.name, name.data(), name.size());
    return true;
}

bool parse_plugin_target(std::string_view word, PluginTarget& target) {
    PluginTarget t;
    std::string_view rest;
    if (word == "fader") {
        target = t;
        return true;
    }
    if (word.substr(0, 4) == "down") {
        t.deck = 0;
        rest = word.substr(4);
    } else if (word.substr(0, 2) == "up") {
        t.deck = 1;
        rest = word.substr(2);
    } else {
        return false;
    }
    // At most one digit may follow, from 1 to kMaxFilters: "up3" is deck 1, filter 3, while
    // "down0", "down5" and "down12" are refused.
    if (rest.size() > 1) return false;
    if (rest.size() == 1) {
        if (rest[0] < '1' || rest[0] > '0' + kMaxFilters) return false;
        t.filter = rest[0] - '0';
    }
    target = t;
    return true;
}

bool parse_param_value(int32_t type, std::string_view text, double out[3]) {
    double v[3] = {};
    bool ok = false;
    switch (type) {
        case kFrei0rBool:
        case kFrei0rDouble:
            ok = parse_numbers(text, 1, v);
            break;
        case kFrei0rColour:
            ok = parse_numbers(text, 3, v);
            break;
        case kFrei0rPosition:
            ok = parse_numbers(text, 2, v);
            break;
        default:
            return false;
    }
    if (!ok) return false;
    // out is written only on success, and unused places stay 0, so the position "0.5:1" gives 0.5,
    // 1, 0.
    for (int32_t i = 0; i < 3; ++i) out[i] = v[i];
    return true;
}

}  // namespace quild
