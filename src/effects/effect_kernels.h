// Hand-written vector kernels of effect loops that the compiler does not
// vectorise by itself (table lookups at per-pixel positions). Each takes the
// path to run (kBlendScalar, kBlendAvx2, kBlendAvx512 from core/vector_paths.h); the
// scalar loop is the reference and every path gives its results exactly.
// Paths a CPU lacks fall back to the best one it has.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quild {

// Snow through a pair of offset maps, for n pixels of a row: a pixel of grey 1
// takes grey(v), and a pixel of grey 2 (or a grey 1 whose v is 2) takes
// grey(((v | 0xE0) << 2) mod 256), with v = snow[oy[x] * 640 + ox[x]]. Other
// pixels keep their value. `snow` must hold 255 * 640 + 259 bytes.
void fill_snow(uint32_t* row, const uint8_t* ox, const uint8_t* oy, const uint8_t* snow, size_t n,
               uint8_t path);

// out[i] = grey(table[index[i]]) for n pixels; every index is below
// table_size, which is at least 4.
void grey_lookup(uint32_t* out, const uint8_t* table, size_t table_size, const uint32_t* index,
                 size_t n, uint8_t path);

// out[i] = grey(texture[(v[i] + d) mod 256][(u[i] + d) mod 256]) for n pixels
// of a 256 x 256 texture: a texture scrolled by d through two planes of a map.
void grey_texels(uint32_t* out, const uint8_t* u, const uint8_t* v, const uint8_t* texture,
                 uint8_t d, size_t n, uint8_t path);

// Pixels holding id colour j (0x010101 x j, j = 1..4) take the green byte g
// of sources[j - 1] at the same position, as grey(g) or, when j is m, as red
// g << 16, XORed with the id colour; other pixels keep their value. The
// source of id `flipped` is read inverted (0: none is).
void texture_ids(uint32_t* target, const uint32_t* const sources[4], int32_t m, int32_t flipped,
                 size_t n, uint8_t path);

}  // namespace quild
