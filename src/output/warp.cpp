// The warp's row kernels. The baseline loops are the reference; the AVX2
// and AVX-512 ones gather the sampled pixels 8 or 16 at a time and work the
// channels in 16-bit halves of each pixel (red and blue together, green
// alone), where every product of a byte and a weight of at most 256 fits.
#include "output/warp.h"

#include <algorithm>
#include <cstring>

#include "core/frame.h"
#include "core/vector_kernels.h"

namespace quild::output {

namespace {

constexpr uint32_t kRedBlue = 0x00FF00FFu;

struct Row {
    const uint32_t* entries;
    const uint16_t* weights;  // null: full weight, no lift
    const uint32_t* source;
    uint32_t pitch;
    uint32_t lift;  // the lift as a pixel (lift * 0x010101)
    uint32_t* out;
    int32_t count;

    // The same row from pixel `i` on.
    Row from(int32_t i) const {
        return {
            entries + i, weights != nullptr ? weights + i : nullptr, source, pitch, lift, out + i,
            count - i};
    }
};

inline uint32_t column_of(uint32_t e) {
    return (e >> 6) & 0x3FFu;
}
inline uint32_t row_of(uint32_t e) {
    return (e >> 22) & 0x1FFu;
}

inline uint32_t weigh(uint32_t p, uint16_t w, uint32_t lift) {
    const uint32_t ww = w & 0x1FFu;
    const uint32_t rb = (((p & kRedBlue) * ww + 0x00800080u) >> 8) & kRedBlue;
    const uint32_t g = (((p & 0xFF00u) * ww + 0x8000u) >> 8) & 0xFF00u;
    uint32_t out = rb | g;
    if (w & kLiftFlag) {
        uint32_t lifted = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = ((out >> shift) & 0xFF) + ((lift >> shift) & 0xFF);
            lifted |= std::min(c, 255u) << shift;
        }
        out = lifted;
    }
    return out;
}

inline uint32_t mix(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t rb =
        (((a & kRedBlue) * (64 - f) + (b & kRedBlue) * f + 0x00200020u) >> 6) & kRedBlue;
    const uint32_t g =
        ((((a >> 8) & 0xFFu) * (64 - f) + ((b >> 8) & 0xFFu) * f + 0x20u) >> 6) & 0xFFu;
    return rb | (g << 8);
}

template <bool kBilinear>
void row_scalar(const Row& r) {
    for (int32_t i = 0; i < r.count; ++i) {
        const uint32_t e = r.entries[i];
        if (e & kOutside) {
            r.out[i] = 0;
            continue;
        }
        const uint32_t* p = r.source + row_of(e) * r.pitch + column_of(e);
        uint32_t pixel;
        if constexpr (kBilinear) {
            const uint32_t fx = e & 63u, fy = (e >> 16) & 63u;
            pixel = mix(mix(p[0], p[1], fx), mix(p[r.pitch], p[r.pitch + 1], fx), fy);
        } else {
            pixel = p[0] & 0x00FFFFFFu;
        }
        r.out[i] = r.weights != nullptr ? weigh(pixel, r.weights[i], r.lift) : pixel;
    }
}

#if QUILD_X86_PATHS

// The bilinear kernels gather each pixel's pair of neighbours in a row as
// one 64-bit read (the padded picture always has the right-hand one), then
// interleave each channel's two bytes so that one multiply-add of bytes
// by the weights (64 - fx, fx) mixes the row in 16 bits; the rows are mixed
// in 16 bits too. Four 16-bit channels a pixel, two pixels a 128-bit lane.

// Repeats the low 16 bits of each 64-bit lane into its four 16-bit lanes.
alignas(64) constexpr int8_t kRepeatWord[64] = {
    0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9,
    0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9};
// Puts the bytes of each channel of the two pixels of a 64-bit lane side by side.
alignas(64) constexpr int8_t kPairChannels[64] = {
    0,  4,  1,  5,  2, 6,  3,  7,  8,  12, 9, 13, 10, 14, 11, 15, 0,  4,  1,  5,  2, 6,
    3,  7,  8,  12, 9, 13, 10, 14, 11, 15, 0, 4,  1,  5,  2,  6,  3,  7,  8,  12, 9, 13,
    10, 14, 11, 15, 0, 4,  1,  5,  2,  6,  3, 7,  8,  12, 9,  13, 10, 14, 11, 15};

// ---- AVX2: 8 pixels a step

QUILD_TARGET_AVX2 inline __m256i weigh8(__m256i p, __m256i w, __m256i lift) {
    const __m256i rb = _mm256_set1_epi32(int(kRedBlue));
    const __m256i ww0 = _mm256_and_si256(w, _mm256_set1_epi32(0x1FF));
    const __m256i ww = _mm256_or_si256(ww0, _mm256_slli_epi32(ww0, 16));
    const __m256i round = _mm256_set1_epi16(0x80);
    const __m256i wrb = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, rb), ww), round), 8);
    const __m256i pg = _mm256_and_si256(_mm256_srli_epi32(p, 8), _mm256_set1_epi32(0xFF));
    const __m256i wg = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(pg, ww), round), 8);
    const __m256i out =
        _mm256_or_si256(_mm256_and_si256(wrb, rb),
                        _mm256_slli_epi32(_mm256_and_si256(wg, _mm256_set1_epi32(0xFF)), 8));
    const __m256i flag = _mm256_set1_epi32(kLiftFlag);
    const __m256i flagged = _mm256_cmpeq_epi32(_mm256_and_si256(w, flag), flag);
    return _mm256_adds_epu8(out, _mm256_and_si256(lift, flagged));
}

QUILD_TARGET_AVX2 void nearest_avx2(const Row& r) {
    const __m256i pitch = _mm256_set1_epi32(int(r.pitch));
    const __m256i outside = _mm256_set1_epi32(int(kOutside));
    const __m256i lift = _mm256_set1_epi32(int(r.lift));
    const auto* src = reinterpret_cast<const int*>(r.source);
    int32_t i = 0;
    for (; i + 8 <= r.count; i += 8) {
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.entries + i));
        const __m256i x = _mm256_and_si256(_mm256_srli_epi32(e, 6), _mm256_set1_epi32(0x3FF));
        const __m256i y = _mm256_and_si256(_mm256_srli_epi32(e, 22), _mm256_set1_epi32(0x1FF));
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), x);
        __m256i pixel =
            _mm256_and_si256(_mm256_i32gather_epi32(src, at, 4), _mm256_set1_epi32(0x00FFFFFF));
        if (r.weights != nullptr) {
            const __m256i w = _mm256_cvtepu16_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.weights + i)));
            pixel = weigh8(pixel, w, lift);
        }
        const __m256i out_mask = _mm256_cmpeq_epi32(_mm256_and_si256(e, outside), outside);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.out + i),
                            _mm256_andnot_si256(out_mask, pixel));
    }
    row_scalar<false>(r.from(i));
}

// Four pixels: their row pairs `top` and `bottom` (64 bits each), the row
// weights `wx` (bytes 64 - fx, fx), `fy` and the soft edge's weight `w` in
// every 16-bit lane of the pixel; returns 16-bit channels.
QUILD_TARGET_AVX2 inline __m256i bilinear4(__m256i top, __m256i bottom, __m256i wx, __m256i fy) {
    const __m256i pair = _mm256_load_si256(reinterpret_cast<const __m256i*>(kPairChannels));
    const __m256i round = _mm256_set1_epi16(32);
    const __m256i h0 = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(top, pair), wx), round), 6);
    const __m256i h1 = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(bottom, pair), wx), round), 6);
    // h0 (64 - fy) + h1 fy, as h0 64 + (h1 - h0) fy: every step fits 16 signed bits.
    const __m256i v = _mm256_add_epi16(_mm256_slli_epi16(h0, 6),
                                       _mm256_mullo_epi16(_mm256_sub_epi16(h1, h0), fy));
    return _mm256_srli_epi16(_mm256_add_epi16(v, round), 6);
}

QUILD_TARGET_AVX2 inline __m256i spread4(__m128i dwords) {
    const __m256i repeat = _mm256_load_si256(reinterpret_cast<const __m256i*>(kRepeatWord));
    return _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(dwords), repeat);
}

// The soft edge on 16-bit channels `c` with weights `w` (flag included) in
// every lane; the lift where flagged, saturating later when packed.
QUILD_TARGET_AVX2 inline __m256i weigh_channels4(__m256i c, __m256i w, __m256i lift) {
    const __m256i ww = _mm256_and_si256(w, _mm256_set1_epi16(0x1FF));
    const __m256i weighed =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(c, ww), _mm256_set1_epi16(0x80)), 8);
    const __m256i flag = _mm256_set1_epi16(int16_t(kLiftFlag));
    const __m256i flagged = _mm256_cmpeq_epi16(_mm256_and_si256(w, flag), flag);
    return _mm256_add_epi16(weighed, _mm256_and_si256(lift, flagged));
}

QUILD_TARGET_AVX2 void bilinear_avx2(const Row& r) {
    const __m256i pitch = _mm256_set1_epi32(int(r.pitch));
    const __m256i outside = _mm256_set1_epi32(int(kOutside));
    const __m256i lift = _mm256_set1_epi16(int16_t(r.lift & 0xFF));
    const __m256i no_alpha = _mm256_set1_epi32(0x00FFFFFF);
    const auto* src = reinterpret_cast<const long long*>(r.source);
    int32_t i = 0;
    for (; i + 8 <= r.count; i += 8) {
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.entries + i));
        const __m256i x = _mm256_and_si256(_mm256_srli_epi32(e, 6), _mm256_set1_epi32(0x3FF));
        const __m256i y = _mm256_and_si256(_mm256_srli_epi32(e, 22), _mm256_set1_epi32(0x1FF));
        const __m256i fx = _mm256_and_si256(e, _mm256_set1_epi32(63));
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(e, 16), _mm256_set1_epi32(63));
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), x);
        const __m256i below = _mm256_add_epi32(at, pitch);
        // Bytes 64 - fx, fx in the low 16 bits: fx 255 + 64.
        const __m256i wx =
            _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(fx, 8), fx), _mm256_set1_epi32(64));
        __m256i half[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i at4 =
                h == 0 ? _mm256_castsi256_si128(at) : _mm256_extracti128_si256(at, 1);
            const __m128i below4 =
                h == 0 ? _mm256_castsi256_si128(below) : _mm256_extracti128_si256(below, 1);
            const __m128i wx4 =
                h == 0 ? _mm256_castsi256_si128(wx) : _mm256_extracti128_si256(wx, 1);
            const __m128i fy4 =
                h == 0 ? _mm256_castsi256_si128(fy) : _mm256_extracti128_si256(fy, 1);
            __m256i c =
                bilinear4(_mm256_i32gather_epi64(src, at4, 4),
                          _mm256_i32gather_epi64(src, below4, 4), spread4(wx4), spread4(fy4));
            if (r.weights != nullptr) {
                const __m128i w4 = _mm_cvtepu16_epi32(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.weights + i + 4 * h)));
                c = weigh_channels4(c, spread4(w4), lift);
            }
            half[h] = c;
        }
        // 16-bit channels to bytes, saturating (the lift), in pixel order.
        const __m256i packed =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(half[0], half[1]), 0xD8);
        const __m256i out_mask = _mm256_cmpeq_epi32(_mm256_and_si256(e, outside), outside);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.out + i),
                            _mm256_andnot_si256(out_mask, _mm256_and_si256(packed, no_alpha)));
    }
    row_scalar<true>(r.from(i));
}

// ---- AVX-512: 16 pixels a step

QUILD_TARGET_AVX512 inline __m512i weigh16(__m512i p, __m512i w, __m512i lift) {
    const __m512i rb = _mm512_set1_epi32(int(kRedBlue));
    const __m512i ww0 = _mm512_and_si512(w, _mm512_set1_epi32(0x1FF));
    const __m512i ww = _mm512_or_si512(ww0, _mm512_slli_epi32(ww0, 16));
    const __m512i round = _mm512_set1_epi16(0x80);
    const __m512i wrb = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(p, rb), ww), round), 8);
    const __m512i pg = _mm512_and_si512(_mm512_srli_epi32(p, 8), _mm512_set1_epi32(0xFF));
    const __m512i wg = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(pg, ww), round), 8);
    const __m512i out =
        _mm512_or_si512(_mm512_and_si512(wrb, rb),
                        _mm512_slli_epi32(_mm512_and_si512(wg, _mm512_set1_epi32(0xFF)), 8));
    const __mmask16 flagged = _mm512_test_epi32_mask(w, _mm512_set1_epi32(kLiftFlag));
    return _mm512_mask_mov_epi32(out, flagged, _mm512_adds_epu8(out, lift));
}

QUILD_TARGET_AVX512 void nearest_avx512(const Row& r) {
    const __m512i pitch = _mm512_set1_epi32(int(r.pitch));
    const __m512i lift = _mm512_set1_epi32(int(r.lift));
    int32_t i = 0;
    for (; i + 16 <= r.count; i += 16) {
        const __m512i e = _mm512_loadu_si512(r.entries + i);
        const __mmask16 inside = _mm512_testn_epi32_mask(e, _mm512_set1_epi32(int(kOutside)));
        const __m512i x = _mm512_and_si512(_mm512_srli_epi32(e, 6), _mm512_set1_epi32(0x3FF));
        const __m512i y = _mm512_and_si512(_mm512_srli_epi32(e, 22), _mm512_set1_epi32(0x1FF));
        const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(y, pitch), x);
        __m512i pixel = _mm512_and_si512(_mm512_i32gather_epi32(at, r.source, 4),
                                         _mm512_set1_epi32(0x00FFFFFF));
        if (r.weights != nullptr) {
            const __m512i w = _mm512_cvtepu16_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.weights + i)));
            pixel = weigh16(pixel, w, lift);
        }
        _mm512_storeu_si512(r.out + i, _mm512_maskz_mov_epi32(inside, pixel));
    }
    row_scalar<false>(r.from(i));
}

// Byte indexes for _mm512_permutexvar_epi8 that spread a value of each of
// eight pixels (pixels 8h .. 8h + 7) over the four 16-bit lanes of its
// 64-bit lane: from the low or high 16 bits of 32-bit lanes, or from 16-bit lanes.
struct Spread {
    alignas(64) int8_t index[64];
};
constexpr Spread spread_index(int half, int stride, int offset) {
    Spread s{};
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k)
            s.index[8 * j + k] = int8_t(stride * (8 * half + j) + offset + (k & 1));
    return s;
}
constexpr Spread kLowWords[2] = {spread_index(0, 4, 0), spread_index(1, 4, 0)};
constexpr Spread kHighWords[2] = {spread_index(0, 4, 2), spread_index(1, 4, 2)};
constexpr Spread kWords[2] = {spread_index(0, 2, 0), spread_index(1, 2, 0)};

// Eight pixels, as bilinear4 does four; returns 16-bit channels.
QUILD_TARGET_AVX512 inline __m512i bilinear8(__m512i top, __m512i bottom, __m512i wx, __m512i fy) {
    const __m512i pair = _mm512_load_si512(kPairChannels);
    const __m512i round = _mm512_set1_epi16(32);
    const __m512i h0 = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_shuffle_epi8(top, pair), wx), round), 6);
    const __m512i h1 = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_shuffle_epi8(bottom, pair), wx), round), 6);
    const __m512i v = _mm512_add_epi16(_mm512_slli_epi16(h0, 6),
                                       _mm512_mullo_epi16(_mm512_sub_epi16(h1, h0), fy));
    return _mm512_srli_epi16(_mm512_add_epi16(v, round), 6);
}

QUILD_TARGET_AVX512 void bilinear_avx512(const Row& r) {
    const __m512i pitch = _mm512_set1_epi32(int(r.pitch));
    const __m512i lift = _mm512_set1_epi16(int16_t(r.lift & 0xFF));
    const __m512i ww_mask = _mm512_set1_epi16(0x1FF);
    const __m512i flag = _mm512_set1_epi16(int16_t(kLiftFlag));
    const __m512i pixel_order = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
    int32_t i = 0;
    for (; i + 16 <= r.count; i += 16) {
        const __m512i e = _mm512_loadu_si512(r.entries + i);
        const __mmask16 inside = _mm512_testn_epi32_mask(e, _mm512_set1_epi32(int(kOutside)));
        const __m512i x = _mm512_and_si512(_mm512_srli_epi32(e, 6), _mm512_set1_epi32(0x3FF));
        const __m512i y = _mm512_and_si512(_mm512_srli_epi32(e, 22), _mm512_set1_epi32(0x1FF));
        const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(y, pitch), x);
        const __m512i below = _mm512_add_epi32(at, pitch);
        // Per pixel: bytes 64 - fx, fx (fx 255 + 64) below fy.
        const __m512i fx = _mm512_and_si512(e, _mm512_set1_epi32(63));
        const __m512i fy = _mm512_and_si512(e, _mm512_set1_epi32(63 << 16));
        const __m512i weights = _mm512_or_si512(
            _mm512_add_epi32(_mm512_sub_epi32(_mm512_slli_epi32(fx, 8), fx), _mm512_set1_epi32(64)),
            fy);
        const __m512i edge = r.weights != nullptr
                                 ? _mm512_castsi256_si512(_mm256_loadu_si256(
                                       reinterpret_cast<const __m256i*>(r.weights + i)))
                                 : _mm512_setzero_si512();
        // The two halves of 8 pixels (the lane an extract takes must be a constant).
        const __m256i at_half[2] = {_mm512_castsi512_si256(at), _mm512_extracti64x4_epi64(at, 1)};
        const __m256i below_half[2] = {_mm512_castsi512_si256(below),
                                       _mm512_extracti64x4_epi64(below, 1)};
        __m512i channels[2];
        for (int h = 0; h < 2; ++h) {
            __m512i c =
                bilinear8(_mm512_i32gather_epi64(at_half[h], r.source, 4),
                          _mm512_i32gather_epi64(below_half[h], r.source, 4),
                          _mm512_permutexvar_epi8(_mm512_load_si512(kLowWords[h].index), weights),
                          _mm512_permutexvar_epi8(_mm512_load_si512(kHighWords[h].index), weights));
            if (r.weights != nullptr) {
                const __m512i w = _mm512_permutexvar_epi8(_mm512_load_si512(kWords[h].index), edge);
                const __m512i weighed = _mm512_srli_epi16(
                    _mm512_add_epi16(_mm512_mullo_epi16(c, _mm512_and_si512(w, ww_mask)),
                                     _mm512_set1_epi16(0x80)),
                    8);
                c = _mm512_mask_add_epi16(weighed, _mm512_test_epi16_mask(w, flag), weighed, lift);
            }
            channels[h] = c;
        }
        // To bytes, saturating (the lift stops at 255), in pixel order.
        const __m512i pixels =
            _mm512_permutexvar_epi64(pixel_order, _mm512_packus_epi16(channels[0], channels[1]));
        _mm512_storeu_si512(r.out + i,
                            _mm512_maskz_mov_epi32(
                                inside, _mm512_and_si512(pixels, _mm512_set1_epi32(0x00FFFFFF))));
    }
    row_scalar<true>(r.from(i));
}

#endif  // QUILD_X86_PATHS

using RowKernel = void(const Row&);
constexpr PathKernels<RowKernel> kNearest =
    QUILD_PATH_KERNELS(row_scalar<false>, nearest_avx2, nearest_avx512);
constexpr PathKernels<RowKernel> kBilinear =
    QUILD_PATH_KERNELS(row_scalar<true>, bilinear_avx2, bilinear_avx512);

}  // namespace

void pad_picture(SourcePicture picture, uint32_t* padded) {
    for (int32_t y = 0; y <= kFrameHeight; ++y) {
        const uint32_t* from =
            picture.pixels + size_t(std::min(y, kFrameHeight - 1)) * size_t(picture.pitch);
        uint32_t* to = padded + size_t(y) * kPaddedPitch;
        std::memcpy(to, from, kFrameWidth * sizeof(uint32_t));
        to[kFrameWidth] = from[kFrameWidth - 1];
    }
}

void draw_output_on(uint8_t path, const OutputMap& map, SourcePicture source, uint32_t* out,
                    int32_t out_pitch) {
    RowKernel* kernel =
        pick_kernel(map.sampling == Sampling::Bilinear ? kBilinear : kNearest, path);
    const bool weighted = !map.weights.empty();
    Row row{
        nullptr, nullptr,  source.pixels, uint32_t(source.pitch), uint32_t(map.lift) * 0x010101u,
        nullptr, map.width};
    for (int32_t y = 0; y < map.height; ++y) {
        const size_t at = size_t(y) * size_t(map.width);
        row.entries = map.entries.data() + at;
        row.weights = weighted ? map.weights.data() + at : nullptr;
        row.out = out + size_t(y) * size_t(out_pitch);
        kernel(row);
    }
}

void draw_output(const OutputMap& map, SourcePicture source, uint32_t* out, int32_t out_pitch) {
    draw_output_on(drawing_path(), map, source, out, out_pitch);
}

}  // namespace quild::output
