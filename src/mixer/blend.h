// Per-pixel channel blends of the mixer, with vector paths chosen at run time.
//
// Both kernels write bytes 0-2 of each frame pixel from colour-table lookups
// and keep its fourth byte. Results are identical on every path. A colour
// table that is exactly the ramp T[k][v] = floor(v * k / 127) (the usual one)
// is computed with multiplies instead of looked up, with the same results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/vector_paths.h"

namespace quild {

struct BlendInput {
    uint32_t* frame;
    const uint32_t* down;
    const uint32_t* up;
    size_t pixels;     // vector paths need a multiple of 16
    uint8_t max_path;  // highest path allowed (tests force the slower ones); the CPU's
                       // own limit, best_drawing_path(), applies as well
};

// frame.c = (td[down.c] + tu[up.c]) mod 256, with td and tu two 256-byte rows.
void blend_rows(const BlendInput& in, const uint8_t* td, const uint8_t* tu);

// frame = map < f ? up : frame, pixel by pixel ("map"; `in.down` is not read).
void select_by_map(const BlendInput& in, const uint8_t* map, int32_t f);

// The weight of a pixel whose channels add up to `sum` at fader f (0-255): the
// level table's entry at f * 6 + sum, divided by 256, worked out directly.
inline int32_t level_weight(int32_t sum, int32_t fader) {
    const int32_t m = sum + 6 * fader - 768;
    return m < 0 ? 0 : m / 6 < 127 ? m / 6 : 127;
}

struct LevelBlend {
    const uint8_t* table;  // the colour table, 128 rows of 256 bytes
    bool ramp;             // the table is the ramp: the vector paths compute it
    const int32_t* level;  // the level table from fader * 6 (the scalar path reads it)
    int32_t fader;         // the same fader, 0-255 (the vector paths compute the weight)
    bool with_up;
    uint32_t* wide;  // scratch for 128 * 256 words (the table widened), or null
};

// k = level[up.B + up.G + up.R] / 256;
// frame.c = (T[127 - k][down.c] + (with_up ? T[k][up.c] : 0)) mod 256.
// `wide` is used by the gather paths; null keeps them off.
void blend_levels(const BlendInput& in, const LevelBlend& blend);

}  // namespace quild
