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

// ---- AVX2: 8 pixels a step

QUILD_TARGET_AVX2 inline __m256i mix8(__m256i a, __m256i b, __m256i f) {
    const __m256i rb = _mm256_set1_epi32(int(kRedBlue));
    const __m256i g = _mm256_set1_epi32(0xFF);
    // The fractions in both 16-bit halves of each lane.
    const __m256i fb = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
    const __m256i fa = _mm256_sub_epi16(_mm256_set1_epi16(64), fb);
    const __m256i round = _mm256_set1_epi16(32);
    const __m256i mrb = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, rb), fa),
                                          _mm256_mullo_epi16(_mm256_and_si256(b, rb), fb)),
                         round),
        6);
    const __m256i ag = _mm256_and_si256(_mm256_srli_epi32(a, 8), g);
    const __m256i bg = _mm256_and_si256(_mm256_srli_epi32(b, 8), g);
    const __m256i mg = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(ag, fa), _mm256_mullo_epi16(bg, fb)),
                         round),
        6);
    return _mm256_or_si256(_mm256_and_si256(mrb, rb),
                           _mm256_slli_epi32(_mm256_and_si256(mg, g), 8));
}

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
    const __m256i flagged = _mm256_cmpeq_epi32(_mm256_and_si256(w, _mm256_set1_epi32(kLiftFlag)),
                                               _mm256_set1_epi32(kLiftFlag));
    return _mm256_adds_epu8(out, _mm256_and_si256(lift, flagged));
}

template <bool kBilinear>
QUILD_TARGET_AVX2 void row_avx2(const Row& r) {
    const __m256i pitch = _mm256_set1_epi32(int(r.pitch));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i outside = _mm256_set1_epi32(int(kOutside));
    const __m256i ten = _mm256_set1_epi32(0x3FF);
    const __m256i nine = _mm256_set1_epi32(0x1FF);
    const __m256i sixty_three = _mm256_set1_epi32(63);
    const __m256i lift = _mm256_set1_epi32(int(r.lift));
    const auto* src = reinterpret_cast<const int*>(r.source);
    int32_t i = 0;
    for (; i + 8 <= r.count; i += 8) {
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.entries + i));
        const __m256i x = _mm256_and_si256(_mm256_srli_epi32(e, 6), ten);
        const __m256i y = _mm256_and_si256(_mm256_srli_epi32(e, 22), nine);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), x);
        __m256i pixel;
        if constexpr (kBilinear) {
            const __m256i fx = _mm256_and_si256(e, sixty_three);
            const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(e, 16), sixty_three);
            const __m256i below = _mm256_add_epi32(at, pitch);
            const __m256i p00 = _mm256_i32gather_epi32(src, at, 4);
            const __m256i p01 = _mm256_i32gather_epi32(src, _mm256_add_epi32(at, one), 4);
            const __m256i p10 = _mm256_i32gather_epi32(src, below, 4);
            const __m256i p11 = _mm256_i32gather_epi32(src, _mm256_add_epi32(below, one), 4);
            pixel = mix8(mix8(p00, p01, fx), mix8(p10, p11, fx), fy);
        } else {
            pixel =
                _mm256_and_si256(_mm256_i32gather_epi32(src, at, 4), _mm256_set1_epi32(0x00FFFFFF));
        }
        if (r.weights != nullptr) {
            const __m256i w = _mm256_cvtepu16_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.weights + i)));
            pixel = weigh8(pixel, w, lift);
        }
        const __m256i out_mask = _mm256_cmpeq_epi32(_mm256_and_si256(e, outside), outside);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.out + i),
                            _mm256_andnot_si256(out_mask, pixel));
    }
    Row rest = r;
    rest.entries += i;
    rest.weights = r.weights != nullptr ? r.weights + i : nullptr;
    rest.out += i;
    rest.count = r.count - i;
    row_scalar<kBilinear>(rest);
}

// ---- AVX-512: 16 pixels a step

QUILD_TARGET_AVX512 inline __m512i mix16(__m512i a, __m512i b, __m512i f) {
    const __m512i rb = _mm512_set1_epi32(int(kRedBlue));
    const __m512i g = _mm512_set1_epi32(0xFF);
    const __m512i fb = _mm512_or_si512(f, _mm512_slli_epi32(f, 16));
    const __m512i fa = _mm512_sub_epi16(_mm512_set1_epi16(64), fb);
    const __m512i round = _mm512_set1_epi16(32);
    const __m512i mrb = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(a, rb), fa),
                                          _mm512_mullo_epi16(_mm512_and_si512(b, rb), fb)),
                         round),
        6);
    const __m512i ag = _mm512_and_si512(_mm512_srli_epi32(a, 8), g);
    const __m512i bg = _mm512_and_si512(_mm512_srli_epi32(b, 8), g);
    const __m512i mg = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(ag, fa), _mm512_mullo_epi16(bg, fb)),
                         round),
        6);
    return _mm512_or_si512(_mm512_and_si512(mrb, rb),
                           _mm512_slli_epi32(_mm512_and_si512(mg, g), 8));
}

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

template <bool kBilinear>
QUILD_TARGET_AVX512 void row_avx512(const Row& r) {
    const __m512i pitch = _mm512_set1_epi32(int(r.pitch));
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i ten = _mm512_set1_epi32(0x3FF);
    const __m512i nine = _mm512_set1_epi32(0x1FF);
    const __m512i sixty_three = _mm512_set1_epi32(63);
    const __m512i lift = _mm512_set1_epi32(int(r.lift));
    int32_t i = 0;
    for (; i + 16 <= r.count; i += 16) {
        const __m512i e = _mm512_loadu_si512(r.entries + i);
        const __mmask16 inside = _mm512_testn_epi32_mask(e, _mm512_set1_epi32(int(kOutside)));
        const __m512i x = _mm512_and_si512(_mm512_srli_epi32(e, 6), ten);
        const __m512i y = _mm512_and_si512(_mm512_srli_epi32(e, 22), nine);
        const __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(y, pitch), x);
        __m512i pixel;
        if constexpr (kBilinear) {
            const __m512i fx = _mm512_and_si512(e, sixty_three);
            const __m512i fy = _mm512_and_si512(_mm512_srli_epi32(e, 16), sixty_three);
            const __m512i below = _mm512_add_epi32(at, pitch);
            const __m512i p00 = _mm512_i32gather_epi32(at, r.source, 4);
            const __m512i p01 = _mm512_i32gather_epi32(_mm512_add_epi32(at, one), r.source, 4);
            const __m512i p10 = _mm512_i32gather_epi32(below, r.source, 4);
            const __m512i p11 = _mm512_i32gather_epi32(_mm512_add_epi32(below, one), r.source, 4);
            pixel = mix16(mix16(p00, p01, fx), mix16(p10, p11, fx), fy);
        } else {
            pixel = _mm512_and_si512(_mm512_i32gather_epi32(at, r.source, 4),
                                     _mm512_set1_epi32(0x00FFFFFF));
        }
        if (r.weights != nullptr) {
            const __m512i w = _mm512_cvtepu16_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.weights + i)));
            pixel = weigh16(pixel, w, lift);
        }
        _mm512_storeu_si512(r.out + i, _mm512_maskz_mov_epi32(inside, pixel));
    }
    Row rest = r;
    rest.entries += i;
    rest.weights = r.weights != nullptr ? r.weights + i : nullptr;
    rest.out += i;
    rest.count = r.count - i;
    row_scalar<kBilinear>(rest);
}

#endif  // QUILD_X86_PATHS

using RowKernel = void(const Row&);
constexpr PathKernels<RowKernel> kNearest =
    QUILD_PATH_KERNELS(row_scalar<false>, row_avx2<false>, row_avx512<false>);
constexpr PathKernels<RowKernel> kBilinear =
    QUILD_PATH_KERNELS(row_scalar<true>, row_avx2<true>, row_avx512<true>);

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
