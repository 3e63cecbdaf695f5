// Hand-written vector kernels of the block copies in draw.h. Each takes the
// path to run (kBlendScalar, kBlendAvx2, kBlendAvx512 from core/vector_paths.h); the
// scalar loop is the reference and every path gives its results exactly.
// Paths a CPU lacks fall back to the best one it has.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quild {

// A block of h rows of w pixels: destination rows dst_stride pixels apart,
// source rows src_stride bytes apart. Nothing outside the block is read or
// written.
struct GreyBlock {
    uint32_t* dst;
    const uint8_t* src;
    int64_t w, h;
    int64_t dst_stride, src_stride;
};

// dst = grey(src) over the block.
void grey_block(const GreyBlock& b, uint8_t path);

// dst = grey(src) over the block where src is not `key`; other pixels keep
// their value.
void keyed_grey_block(const GreyBlock& b, uint8_t key, uint8_t path);

}  // namespace quild
