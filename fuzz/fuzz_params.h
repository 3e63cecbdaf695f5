// Fuzz input read as a row of parameters: each read takes the next byte (0
// once the input is used up), so every input is a valid plan and a longer
// one only adds to it.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace quild::fuzz
