// The one pseudo-random generator shared by transitions and effects.
//
// 32-bit state seeded with 1 and never reseeded; each draw steps the linear
// congruence state = state * 214013 + 2531011 (mod 2^32) and returns bits 16..30
// of the new state, a value from 0 to 32767. Effects and transitions rely on the
// exact order of draws, so every caller draws from the engine's single instance.
#pragma once

#include <cstdint>

namespace quild {

struct Rng {
    uint32_t state = 1;
};

inline int32_t rng_next(Rng& rng) {
    rng.state = rng.state * 214013u + 2531011u;
    return int32_t((rng.state >> 16) & 0x7FFFu);
}

}  // namespace quild
