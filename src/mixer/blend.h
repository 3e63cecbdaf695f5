// Per-pixel channel blends of the mixer, with vector paths chosen at run time.
//
// Both kernels write bytes 0-2 of each frame pixel from colour-table lookups
// and keep its fourth byte. Results are identical on every path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quild {

enum : uint8_t {
    kBlendScalar = 0,
    kBlendAvx2 = 1,    // 32-bit gathers
    kBlendAvx512 = 2,  // byte permutes (AVX-512 VBMI) with the rows held in registers
};

struct BlendInput {
    uint32_t* frame;
    const uint32_t* down;
    const uint32_t* up;
    size_t pixels;     // vector paths need a multiple of 16
    uint8_t max_path;  // highest path allowed (tests force the slower ones)
};

// The fastest path this CPU runs.
uint8_t best_blend_path();

// frame.c = (td[down.c] + tu[up.c]) mod 256, with td and tu two 256-byte rows.
void blend_rows(const BlendInput& in, const uint8_t* td, const uint8_t* tu);

// k = level[up.B + up.G + up.R] / 256 (level already offset by fader * 6);
// frame.c = (T[127 - k][down.c] + (with_up ? T[k][up.c] : 0)) mod 256.
// `wide` is scratch for 128 * 256 entries (the table widened to 32 bits), used
// by the gather path; null keeps that path off.
void blend_levels(const BlendInput& in, const uint8_t* table, const int32_t* level, bool with_up,
                  uint32_t* wide);

}  // namespace quild
