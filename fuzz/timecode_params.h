// What the timecode targets share: the fuzz input read as a row of
// parameters (each read takes the next byte, 0 once the input is used up, so
// every input is a valid plan and a longer one only adds to it), a rate from
// a byte, and the failure that names where the follower broke its promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "sync/timecode.h"

namespace quild::fuzz {

struct Params {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    // A value from `low` to `high`, in 256 steps.
    double range(double low, double high) { return low + (high - low) * byte() / 255.0; }
    // A whole number from 0 to `count` - 1.
    int32_t below(int32_t count) { return count > 0 ? int32_t(byte() % count) : 0; }
};

inline sync::TimecodeRate timecode_rate(uint8_t byte) {
    constexpr sync::TimecodeRate kRates[] = {sync::TimecodeRate::Fps24, sync::TimecodeRate::Fps25,
                                             sync::TimecodeRate::Fps2997Drop,
                                             sync::TimecodeRate::Fps30};
    return kRates[byte % 4];
}

// Stops the input: `target` broke a promise, `what`, at local time `at_ms`.
[[noreturn]] inline void broken(const char* target, const char* what, double at_ms, double read_ms,
                                double truth_ms) {
    std::fprintf(stderr, "%s: %s at %.1f ms: read %.1f ms, truth %.1f ms\n", target, what, at_ms,
                 read_ms, truth_ms);
    __builtin_trap();
}

}  // namespace quild::fuzz
