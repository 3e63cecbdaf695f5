// Channel blends for "cross", "luma_key" and "shade".
//
// The scalar loops do six byte lookups per pixel. The AVX2 loops do the same
// lookups eight pixels at a time with 32-bit gathers from the rows widened to
// one entry per word (a gather reads four bytes, so it never reads a byte table
// directly). The AVX-512 loops hold a 256-byte row in four registers and look up
// all 64 bytes of 16 pixels with two byte permutes and a blend; byte adds wrap
// modulo 256 as the blend requires. For the level blends that works for every
// block of 16 pixels that share one weight (flat areas, and wherever the level
// table saturates at 0 or 127); mixed blocks use 16-lane gathers.
//
// The vector level blends work the weight out from the fader instead of
// gathering it from the level table (the same values, see level_weight). With
// the ramp table they also compute T[k][v] = floor(v * k / 127) in 16-bit
// lanes: one multiply for v * k, and floor(x / 127) = (x * 33027) >> 22 for
// every x up to 255 * 127, so no lookup at all.
#include "mixer/blend.h"

#include <algorithm>

#include "core/vector_kernels.h"

namespace quild {
namespace {

inline uint32_t pack(uint32_t frame_pixel, uint32_t b, uint32_t g, uint32_t r) {
    return (frame_pixel & 0xFF000000u) | (b & 0xFFu) | ((g & 0xFFu) << 8) | ((r & 0xFFu) << 16);
}

void rows_scalar(const BlendInput& in, const uint8_t* td, const uint8_t* tu) {
    uint32_t* __restrict frame = in.frame;
    const uint32_t* __restrict down = in.down;
    const uint32_t* __restrict up = in.up;
    for (size_t i = 0; i < in.pixels; ++i) {
        const uint32_t d = down[i];
        const uint32_t u = up[i];
        frame[i] =
            pack(frame[i], td[d & 0xFF] + tu[u & 0xFF], td[(d >> 8) & 0xFF] + tu[(u >> 8) & 0xFF],
                 td[(d >> 16) & 0xFF] + tu[(u >> 16) & 0xFF]);
    }
}

void levels_scalar(const BlendInput& in, const uint8_t* t, const int32_t* level, bool with_up) {
    // Reads the tables as they are, whatever they hold.
    uint32_t* __restrict frame = in.frame;
    const uint32_t* __restrict down = in.down;
    const uint32_t* __restrict up = in.up;
    for (size_t i = 0; i < in.pixels; ++i) {
        const uint32_t d = down[i];
        const uint32_t u = up[i];
        const uint32_t ub = u & 0xFF, ug = (u >> 8) & 0xFF, ur = (u >> 16) & 0xFF;
        const int32_t offset = level[ub + ug + ur];  // k * 256
        const uint8_t* td = t + (127 * 256 - offset);
        if (with_up) {
            const uint8_t* tu = t + offset;
            frame[i] = pack(frame[i], td[d & 0xFF] + tu[ub], td[(d >> 8) & 0xFF] + tu[ug],
                            td[(d >> 16) & 0xFF] + tu[ur]);
        } else {
            frame[i] = pack(frame[i], td[d & 0xFF], td[(d >> 8) & 0xFF], td[(d >> 16) & 0xFF]);
        }
    }
}

#if QUILD_X86_PATHS
QUILD_TARGET_AVX2 inline __m256i pack8(__m256i frame, __m256i b, __m256i g, __m256i r) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    __m256i out = _mm256_and_si256(frame, _mm256_set1_epi32(int(0xFF000000u)));
    out = _mm256_or_si256(out, _mm256_and_si256(b, byte));
    out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_and_si256(g, byte), 8));
    return _mm256_or_si256(out, _mm256_slli_epi32(_mm256_and_si256(r, byte), 16));
}

QUILD_TARGET_AVX2 void rows_avx2(const BlendInput& in, const uint8_t* td, const uint8_t* tu) {
    alignas(32) int32_t wd[256], wu[256];
    for (int v = 0; v < 256; ++v) {
        wd[v] = td[v];
        wu[v] = tu[v];
    }
    const __m256i byte = _mm256_set1_epi32(0xFF);
    for (size_t i = 0; i < in.pixels; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.down + i));
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.up + i));
        __m256i* out = reinterpret_cast<__m256i*>(in.frame + i);
        const __m256i b =
            _mm256_add_epi32(_mm256_i32gather_epi32(wd, _mm256_and_si256(d, byte), 4),
                             _mm256_i32gather_epi32(wu, _mm256_and_si256(u, byte), 4));
        const __m256i g = _mm256_add_epi32(
            _mm256_i32gather_epi32(wd, _mm256_and_si256(_mm256_srli_epi32(d, 8), byte), 4),
            _mm256_i32gather_epi32(wu, _mm256_and_si256(_mm256_srli_epi32(u, 8), byte), 4));
        const __m256i r = _mm256_add_epi32(
            _mm256_i32gather_epi32(wd, _mm256_and_si256(_mm256_srli_epi32(d, 16), byte), 4),
            _mm256_i32gather_epi32(wu, _mm256_and_si256(_mm256_srli_epi32(u, 16), byte), 4));
        _mm256_storeu_si256(out, pack8(_mm256_loadu_si256(out), b, g, r));
    }
}

// Weight k (0-127) of eight pixels from the sum of their up channels: the
// level table's rule, m = sum + 6f - 768, k = clamp(m / 6, 0, 127), with
// m / 6 = (m * 10923) >> 16 for every m the sum can give (m < 1536, so the
// upper 16 bits of each lane stay zero).
QUILD_TARGET_AVX2 inline __m256i weights8(__m256i u, __m256i bias) {
    const __m256i pairs = _mm256_maddubs_epi16(u, _mm256_set1_epi32(0x00010101));
    const __m256i sum = _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
    const __m256i m = _mm256_max_epi32(_mm256_add_epi32(sum, bias), _mm256_setzero_si256());
    const __m256i k = _mm256_mulhi_epu16(m, _mm256_set1_epi32(10923));
    return _mm256_min_epi32(k, _mm256_set1_epi32(127));
}

QUILD_TARGET_AVX2 void levels_avx2(const BlendInput& in, const uint8_t* t, int32_t fader,
                                   bool with_up, uint32_t* wide) {
    for (int i = 0; i < 128 * 256; ++i) wide[i] = t[i];
    const int* w = reinterpret_cast<const int*>(wide);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i top_row = _mm256_set1_epi32(127 * 256);
    const __m256i bias = _mm256_set1_epi32(6 * fader - 768);
    for (size_t i = 0; i < in.pixels; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.down + i));
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.up + i));
        __m256i* out = reinterpret_cast<__m256i*>(in.frame + i);
        const __m256i ub = _mm256_and_si256(u, byte);
        const __m256i ug = _mm256_and_si256(_mm256_srli_epi32(u, 8), byte);
        const __m256i ur = _mm256_and_si256(_mm256_srli_epi32(u, 16), byte);
        const __m256i offset = _mm256_slli_epi32(weights8(u, bias), 8);
        const __m256i down_row = _mm256_sub_epi32(top_row, offset);
        __m256i b =
            _mm256_i32gather_epi32(w, _mm256_add_epi32(down_row, _mm256_and_si256(d, byte)), 4);
        __m256i g = _mm256_i32gather_epi32(
            w, _mm256_add_epi32(down_row, _mm256_and_si256(_mm256_srli_epi32(d, 8), byte)), 4);
        __m256i r = _mm256_i32gather_epi32(
            w, _mm256_add_epi32(down_row, _mm256_and_si256(_mm256_srli_epi32(d, 16), byte)), 4);
        if (with_up) {
            b = _mm256_add_epi32(b, _mm256_i32gather_epi32(w, _mm256_add_epi32(offset, ub), 4));
            g = _mm256_add_epi32(g, _mm256_i32gather_epi32(w, _mm256_add_epi32(offset, ug), 4));
            r = _mm256_add_epi32(r, _mm256_i32gather_epi32(w, _mm256_add_epi32(offset, ur), 4));
        }
        _mm256_storeu_si256(out, pack8(_mm256_loadu_si256(out), b, g, r));
    }
}

// floor(x / 127) for each 16-bit lane, x up to 255 * 127.
QUILD_TARGET_AVX2 inline __m256i div127_8(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(33027))), 6);
}

// The ramp blend of eight pixels in 16-bit lanes: the even bytes (B, R) and
// the odd bytes (G, and the fourth byte, dropped at the end) separately.
QUILD_TARGET_AVX2 void ramp_levels_avx2(const BlendInput& in, int32_t fader, bool with_up) {
    const __m256i bias = _mm256_set1_epi32(6 * fader - 768);
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i full = _mm256_set1_epi16(127);
    const __m256i keep = _mm256_set1_epi32(int(0xFF000000u));
    for (size_t i = 0; i < in.pixels; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.down + i));
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.up + i));
        __m256i* out = reinterpret_cast<__m256i*>(in.frame + i);
        const __m256i k = weights8(u, bias);
        const __m256i ku = _mm256_or_si256(k, _mm256_slli_epi32(k, 16));
        const __m256i kd = _mm256_sub_epi16(full, ku);
        __m256i even = div127_8(_mm256_mullo_epi16(_mm256_and_si256(d, low), kd));
        __m256i odd = div127_8(_mm256_mullo_epi16(_mm256_srli_epi16(d, 8), kd));
        if (with_up) {
            even =
                _mm256_add_epi16(even, div127_8(_mm256_mullo_epi16(_mm256_and_si256(u, low), ku)));
            odd = _mm256_add_epi16(odd, div127_8(_mm256_mullo_epi16(_mm256_srli_epi16(u, 8), ku)));
        }
        const __m256i value = _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
        const __m256i frame = _mm256_loadu_si256(out);
        _mm256_storeu_si256(
            out, _mm256_or_si256(_mm256_and_si256(frame, keep), _mm256_andnot_si256(keep, value)));
    }
}

// A 256-entry byte table held in four registers.
struct ByteRow {
    __m512i q[4];
};

QUILD_TARGET_AVX512 inline ByteRow load_row(const uint8_t* row) {
    ByteRow r;
    for (int i = 0; i < 4; ++i) r.q[i] = _mm512_loadu_si512(row + 64 * i);
    return r;
}

QUILD_TARGET_AVX512 inline __m512i lookup(const ByteRow& r, __m512i index) {
    const __m512i low = _mm512_permutex2var_epi8(r.q[0], index, r.q[1]);
    const __m512i high = _mm512_permutex2var_epi8(r.q[2], index, r.q[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

// Bytes 0-2 of each pixel from `value`, byte 3 from the frame.
constexpr uint64_t kChannelBytes = 0x7777777777777777ull;

QUILD_TARGET_AVX512 void rows_avx512(const BlendInput& in, const uint8_t* td, const uint8_t* tu) {
    const ByteRow rd = load_row(td);
    const ByteRow ru = load_row(tu);
    for (size_t i = 0; i < in.pixels; i += 16) {
        const __m512i d = _mm512_loadu_si512(in.down + i);
        const __m512i u = _mm512_loadu_si512(in.up + i);
        const __m512i sum = _mm512_add_epi8(lookup(rd, d), lookup(ru, u));
        const __m512i frame = _mm512_loadu_si512(in.frame + i);
        _mm512_storeu_si512(in.frame + i, _mm512_mask_blend_epi8(kChannelBytes, frame, sum));
    }
}

// Sixteen pixels whose weights differ: one 32-bit gather per channel and
// side from the widened table.
QUILD_TARGET_AVX512 inline __m512i gather_levels(const int* wide, __m512i offset, __m512i d,
                                                 __m512i u, bool with_up, __m512i frame) {
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512i down_row = _mm512_sub_epi32(_mm512_set1_epi32(127 * 256), offset);
    __m512i c[3];
    for (int ch = 0; ch < 3; ++ch) {
        const __m512i dv = _mm512_and_si512(_mm512_srli_epi32(d, unsigned(8 * ch)), byte);
        c[ch] = _mm512_i32gather_epi32(_mm512_add_epi32(down_row, dv), wide, 4);
        if (with_up) {
            const __m512i uv = _mm512_and_si512(_mm512_srli_epi32(u, unsigned(8 * ch)), byte);
            c[ch] = _mm512_add_epi32(c[ch],
                                     _mm512_i32gather_epi32(_mm512_add_epi32(offset, uv), wide, 4));
        }
    }
    __m512i out = _mm512_and_si512(frame, _mm512_set1_epi32(int(0xFF000000u)));
    out = _mm512_or_si512(out, _mm512_and_si512(c[0], byte));
    out = _mm512_or_si512(out, _mm512_slli_epi32(_mm512_and_si512(c[1], byte), 8));
    return _mm512_or_si512(out, _mm512_slli_epi32(_mm512_and_si512(c[2], byte), 16));
}

// Weight k of sixteen pixels, as weights8.
QUILD_TARGET_AVX512 inline __m512i weights16(__m512i u, __m512i bias) {
    const __m512i pairs = _mm512_maddubs_epi16(u, _mm512_set1_epi32(0x00010101));
    const __m512i sum = _mm512_madd_epi16(pairs, _mm512_set1_epi16(1));
    const __m512i m = _mm512_max_epi32(_mm512_add_epi32(sum, bias), _mm512_setzero_si512());
    const __m512i k = _mm512_mulhi_epu16(m, _mm512_set1_epi32(10923));
    return _mm512_min_epi32(k, _mm512_set1_epi32(127));
}

QUILD_TARGET_AVX512 inline __m512i div127_16(__m512i x) {
    return _mm512_srli_epi16(_mm512_mulhi_epu16(x, _mm512_set1_epi16(int16_t(33027))), 6);
}

// The ramp blend of sixteen pixels of weights `k`, as in ramp_levels_avx2.
QUILD_TARGET_AVX512 inline __m512i ramp_block(__m512i k, __m512i d, __m512i u, bool with_up,
                                              __m512i frame) {
    const __m512i low = _mm512_set1_epi16(0x00FF);
    const __m512i ku = _mm512_or_si512(k, _mm512_slli_epi32(k, 16));
    const __m512i kd = _mm512_sub_epi16(_mm512_set1_epi16(127), ku);
    __m512i even = div127_16(_mm512_mullo_epi16(_mm512_and_si512(d, low), kd));
    __m512i odd = div127_16(_mm512_mullo_epi16(_mm512_srli_epi16(d, 8), kd));
    if (with_up) {
        even = _mm512_add_epi16(even, div127_16(_mm512_mullo_epi16(_mm512_and_si512(u, low), ku)));
        odd = _mm512_add_epi16(odd, div127_16(_mm512_mullo_epi16(_mm512_srli_epi16(u, 8), ku)));
    }
    const __m512i value = _mm512_or_si512(even, _mm512_slli_epi16(odd, 8));
    return _mm512_mask_blend_epi8(kChannelBytes, frame, value);
}

// Blocks of one weight look their rows up with byte permutes; the others are
// computed (ramp table) or gathered from the widened table.
QUILD_TARGET_AVX512 void levels_avx512(const BlendInput& in, const uint8_t* t, const int32_t* level,
                                       int32_t fader, bool with_up, uint32_t* wide, bool ramp) {
    const __m512i bias = _mm512_set1_epi32(6 * fader - 768);
    int32_t row_offset = -1;  // offset of the rows held in registers
    ByteRow rd{}, ru{};
    bool widened = false;
    for (size_t i = 0; i < in.pixels; i += 16) {
        const __m512i u = _mm512_loadu_si512(in.up + i);
        const __m512i k = weights16(u, bias);
        const __m512i offset = _mm512_slli_epi32(k, 8);
        const int32_t first = _mm_cvtsi128_si32(_mm512_castsi512_si128(offset));
        if (_mm512_cmpneq_epi32_mask(offset, _mm512_set1_epi32(first)) != 0) {
            if (ramp) {
                const __m512i d = _mm512_loadu_si512(in.down + i);
                const __m512i frame = _mm512_loadu_si512(in.frame + i);
                _mm512_storeu_si512(in.frame + i, ramp_block(k, d, u, with_up, frame));
                continue;
            }
            if (wide == nullptr) {
                const BlendInput part{in.frame + i, in.down + i, in.up + i, 16, kBlendScalar};
                levels_scalar(part, t, level, with_up);
                continue;
            }
            if (!widened) {
                for (int k = 0; k < 128 * 256; ++k) wide[k] = t[k];
                widened = true;
            }
            const __m512i d = _mm512_loadu_si512(in.down + i);
            const __m512i frame = _mm512_loadu_si512(in.frame + i);
            _mm512_storeu_si512(in.frame + i, gather_levels(reinterpret_cast<const int*>(wide),
                                                            offset, d, u, with_up, frame));
            continue;
        }
        if (first != row_offset) {
            row_offset = first;
            rd = load_row(t + (127 * 256 - first));
            if (with_up) ru = load_row(t + first);
        }
        const __m512i d = _mm512_loadu_si512(in.down + i);
        __m512i value = lookup(rd, d);
        if (with_up) value = _mm512_add_epi8(value, lookup(ru, u));
        const __m512i frame = _mm512_loadu_si512(in.frame + i);
        _mm512_storeu_si512(in.frame + i, _mm512_mask_blend_epi8(kChannelBytes, frame, value));
    }
}
#endif  // QUILD_X86_PATHS

void select_scalar(const BlendInput& in, const uint8_t* map, int32_t f) {
    for (size_t i = 0; i < in.pixels; ++i) {
        if (map[i] < f) in.frame[i] = in.up[i];
    }
}

#if QUILD_X86_PATHS
QUILD_TARGET_AVX2 void select_avx2(const BlendInput& in, const uint8_t* map, int32_t f) {
    const __m256i limit = _mm256_set1_epi32(f);
    for (size_t i = 0; i < in.pixels; i += 8) {
        const __m256i m =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(map + i)));
        const __m256i take = _mm256_cmpgt_epi32(limit, m);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(in.frame + i), take,
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.up + i)));
    }
}

QUILD_TARGET_AVX512 void select_avx512(const BlendInput& in, const uint8_t* map, int32_t f) {
    // f is 1-254 here, so it fits a byte compare.
    const __m512i limit = _mm512_set1_epi8(char(f));
    for (size_t i = 0; i < in.pixels; i += 64) {
        const __mmask64 take = _mm512_cmplt_epu8_mask(_mm512_loadu_si512(map + i), limit);
        for (int q = 0; q < 4; ++q) {
            _mm512_mask_storeu_epi32(in.frame + i + 16 * q, __mmask16(take >> (16 * q)),
                                     _mm512_loadu_si512(in.up + i + 16 * q));
        }
    }
}
#endif  // QUILD_X86_PATHS

// The level blends' copies, each reading what it needs of the blend.
void levels_scalar_of(const BlendInput& in, const LevelBlend& b) {
    levels_scalar(in, b.table, b.level, b.with_up);
}

#if QUILD_X86_PATHS
void levels_avx2_of(const BlendInput& in, const LevelBlend& b) {
    if (b.ramp) {
        ramp_levels_avx2(in, b.fader, b.with_up);
    } else {
        levels_avx2(in, b.table, b.fader, b.with_up, b.wide);
    }
}

void levels_avx512_of(const BlendInput& in, const LevelBlend& b) {
    levels_avx512(in, b.table, b.level, b.fader, b.with_up, b.wide, b.ramp);
}
#endif  // QUILD_X86_PATHS

using RowsKernel = void(const BlendInput&, const uint8_t*, const uint8_t*);
using SelectKernel = void(const BlendInput&, const uint8_t*, int32_t);
using LevelsKernel = void(const BlendInput&, const LevelBlend&);
constexpr PathKernels<RowsKernel> kBlendRows =
    QUILD_PATH_KERNELS(rows_scalar, rows_avx2, rows_avx512);
constexpr PathKernels<SelectKernel> kSelectByMap =
    QUILD_PATH_KERNELS(select_scalar, select_avx2, select_avx512);
constexpr PathKernels<LevelsKernel> kBlendLevels =
    QUILD_PATH_KERNELS(levels_scalar_of, levels_avx2_of, levels_avx512_of);

// The vector copies take 16 pixels at a time.
uint8_t path_for(const BlendInput& in) {
    return in.pixels % 16 != 0 ? uint8_t(kBlendScalar) : in.max_path;
}

}  // namespace

void blend_rows(const BlendInput& in, const uint8_t* td, const uint8_t* tu) {
    pick_kernel(kBlendRows, path_for(in))(in, td, tu);
}

void select_by_map(const BlendInput& in, const uint8_t* map, int32_t f) {
    uint8_t path = path_for(in);
    if (f < 1 || f > 255 || in.pixels % 64 != 0) path = kBlendScalar;
    pick_kernel(kSelectByMap, path)(in, map, f);
}

void blend_levels(const BlendInput& in, const LevelBlend& b) {
    uint8_t path = std::min(path_for(in), best_drawing_path());
    if (path == kBlendAvx2 && b.wide == nullptr && !b.ramp) path = kBlendScalar;
    pick_kernel(kBlendLevels, path)(in, b);
}

}  // namespace quild
