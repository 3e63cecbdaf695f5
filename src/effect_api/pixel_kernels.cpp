// The AVX-512 paths handle the end of every row with masked loads and stores,
// so a narrow block (a few columns) costs one vector step per row; the AVX2
// paths finish each row with the scalar loop.
#include "effect_api/pixel_kernels.h"

#include <algorithm>

#include "core/frame.h"
#include "core/vector_kernels.h"

namespace quild {
namespace {

// Reference loop: every pixel of the row becomes grey(src), and each vector path must match it
// exactly.
void grey_row_scalar(uint32_t* dst, const uint8_t* src, int64_t w) {
    for (int64_t c = 0; c < w; ++c) dst[c] = grey(src[c]);
}

// Pixels whose source byte equals key keep their previous dst value.
void keyed_row_scalar(uint32_t* dst, const uint8_t* src, int64_t w, uint8_t key) {
    for (int64_t c = 0; c < w; ++c) {
        if (src[c] != key) dst[c] = grey(src[c]);
    }
}

#if QUILD_X86_PATHS
// The byte in the low end of each 32-bit lane copied to bytes 1 and 2, byte 3 cleared.
QUILD_TARGET_AVX2 inline __m256i spread8(__m256i v) {
    // _mm256_shuffle_epi8 shuffles within each 128-bit half, so both halves carry the same
    // control.
    const __m256i control =
        _mm256_setr_epi32(int(0x80000000u), int(0x80040404u), int(0x80080808u), int(0x800C0C0Cu),
                          int(0x80000000u), int(0x80040404u), int(0x80080808u), int(0x800C0C0Cu));
    return _mm256_shuffle_epi8(v, control);
}

// _mm512_set4_epi32 lists its four words from high to low and repeats them in each 128-bit lane,
// giving spread8's control over sixteen lanes.
QUILD_TARGET_AVX512 inline __m512i spread16(__m512i v) {
    const __m512i control =
        _mm512_set4_epi32(int(0x800C0C0Cu), int(0x80080808u), int(0x80040404u), int(0x80000000u));
    return _mm512_shuffle_epi8(v, control);
}

template <bool kKeyed>
QUILD_TARGET_AVX2 void block_avx2(const GreyBlock& b, uint8_t key) {
    const __m256i keys = _mm256_set1_epi32(key);
    for (int64_t r = 0; r < b.h; ++r) {
        uint32_t* dst = b.dst + r * b.dst_stride;
        const uint8_t* src = b.src + r * b.src_stride;
        int64_t c = 0;
        // Each step widens eight source bytes to eight 32-bit lanes and writes eight pixels.
        for (; c + 8 <= b.w; c += 8) {
            const __m256i v =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + c)));
            __m256i* out = reinterpret_cast<__m256i*>(dst + c);
            if constexpr (kKeyed) {
                // Lanes equal to the key are inverted out of the mask, so maskstore writes only
                // the other lanes and leaves key pixels as they were.
                const __m256i skip = _mm256_cmpeq_epi32(v, keys);
                _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + c),
                                       _mm256_xor_si256(skip, _mm256_set1_epi32(-1)), spread8(v));
            } else {
                _mm256_storeu_si256(out, spread8(v));
            }
        }
        // The leftover w % 8 columns go to the scalar loop; for w = 21, two vector steps cover 16
        // columns and the scalar loop does 5.
        if constexpr (kKeyed)
            keyed_row_scalar(dst + c, src + c, b.w - c, key);
        else
            grey_row_scalar(dst + c, src + c, b.w - c);
    }
}

template <bool kKeyed>
QUILD_TARGET_AVX512 void block_avx512(const GreyBlock& b, uint8_t key) {
    const __m128i keys = _mm_set1_epi8(char(key));
    const int64_t w = b.w, h = b.h;
    const int64_t full = w - w % 16;
    // For w = 21, full is 16 and tail is 0x1F, the low five lanes; a width that is a multiple of
    // 16 gives tail 0 and no tail step.
    const __mmask16 tail = __mmask16((1u << (w % 16)) - 1);
    for (int64_t r = 0; r < h; ++r) {
        uint32_t* dst = b.dst + r * b.dst_stride;
        const uint8_t* src = b.src + r * b.src_stride;
        for (int64_t c = 0; c < full; c += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c));
            const __m512i pixels = spread16(_mm512_cvtepu8_epi32(bytes));
            if constexpr (kKeyed) {
                // The byte compare gives one mask bit per lane, set where the byte differs from
                // the key.
                _mm512_mask_storeu_epi32(dst + c, _mm_cmpneq_epi8_mask(bytes, keys), pixels);
            } else {
                _mm512_storeu_si512(dst + c, pixels);
            }
        }
        if (tail != 0) {
            // The masked load reads only the tail bytes, so nothing past the row's end is touched.
            const __m128i bytes = _mm_maskz_loadu_epi8(tail, src + full);
            __mmask16 write = tail;
            // Keyed, the write mask keeps only tail lanes whose byte is not the key.
            if constexpr (kKeyed) write = _mm_mask_cmpneq_epi8_mask(tail, bytes, keys);
            _mm512_mask_storeu_epi32(dst + full, write, spread16(_mm512_cvtepu8_epi32(bytes)));
        }
    }
}
#endif  // QUILD_X86_PATHS

template <bool kKeyed>
void block_scalar(const GreyBlock& b, uint8_t key) {
    for (int64_t r = 0; r < b.h; ++r) {
        uint32_t* dst = b.dst + r * b.dst_stride;
        const uint8_t* src = b.src + r * b.src_stride;
        if constexpr (kKeyed) {
            keyed_row_scalar(dst, src, b.w, key);
        } else {
            grey_row_scalar(dst, src, b.w);
        }
    }
}

using BlockKernel = void(const GreyBlock&, uint8_t);
constexpr PathKernels<BlockKernel> kGreyBlock =
    QUILD_PATH_KERNELS(block_scalar<false>, block_avx2<false>, block_avx512<false>);
constexpr PathKernels<BlockKernel> kKeyedGreyBlock =
    QUILD_PATH_KERNELS(block_scalar<true>, block_avx2<true>, block_avx512<true>);

}  // namespace

void grey_block(const GreyBlock& b, uint8_t path) {
    // The unkeyed kernels ignore the key, so 0 is passed.
    pick_kernel(kGreyBlock, path)(b, 0);
}

void keyed_grey_block(const GreyBlock& b, uint8_t key, uint8_t path) {
    pick_kernel(kKeyedGreyBlock, path)(b, key);
}

}  // namespace quild
