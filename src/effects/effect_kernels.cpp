// The vector paths read four bytes where the scalar loop reads one (a 32-bit
// gather) and keep the low byte; each kernel states how far past the last
// byte it reads may go, and its callers hold that much.
#include "effects/effect_kernels.h"

#include <algorithm>

#include "core/frame.h"
#include "core/vector_kernels.h"

namespace quild {
namespace {

// Marker colours: a pixel holding exactly one of these two values is replaced by snow, and any
// other value, even another grey, keeps its value.
constexpr uint32_t kSnowPixel = 0x010101u;
constexpr uint32_t kBrightSnowPixel = 0x020202u;

// Reference loop, also run on the tail the vector paths leave. The snow index is oy * kFrameWidth
// + ox, at most 255 * 640 + 255 when both map bytes are 255.
void fill_snow_scalar(uint32_t* row, const uint8_t* ox, const uint8_t* oy, const uint8_t* snow,
                      size_t n) {
    for (size_t x = 0; x < n; ++x) {
        uint32_t p = row[x];
        if (p != kSnowPixel && p != kBrightSnowPixel) continue;
        const uint8_t v = snow[size_t(oy[x]) * kFrameWidth + ox[x]];
        // The next test reads the updated p: a grey 1 pixel whose v is 2 has just become grey(2),
        // which equals kBrightSnowPixel, so it goes on through the bright rule as well.
        if (p == kSnowPixel) p = grey(v);
        // Worked value: v = 0x13 gives 0x13 | 0xE0 = 0xF3, shifted to 0x3CC, kept as 0xCC by the
        // uint8_t cast.
        if (p == kBrightSnowPixel) p = grey(uint8_t((v | 0xE0) << 2));
        row[x] = p;
    }
}

#if QUILD_X86_PATHS
// Eight pixels per pass; the scalar loop finishes the last n mod 8.
QUILD_TARGET_AVX2 void fill_snow_avx2(uint32_t* row, const uint8_t* ox, const uint8_t* oy,
                                      const uint8_t* snow, size_t n) {
    const __m256i snow1 = _mm256_set1_epi32(int(kSnowPixel));
    const __m256i snow2 = _mm256_set1_epi32(int(kBrightSnowPixel));
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i spread = _mm256_set1_epi32(int(0x010101u));
    const __m256i high = _mm256_set1_epi32(0xE0);
    const __m256i two = _mm256_set1_epi32(2);
    const __m256i stride = _mm256_set1_epi32(kFrameWidth);
    size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(row + x);
        const __m256i p = _mm256_loadu_si256(at);
        const __m256i is1 = _mm256_cmpeq_epi32(p, snow1);
        const __m256i is2 = _mm256_cmpeq_epi32(p, snow2);
        const __m256i marked = _mm256_or_si256(is1, is2);
        // A block with no marked pixel is left unwritten, and its ox and oy bytes are not read.
        if (_mm256_testz_si256(marked, marked)) continue;
        // Loads exactly the 8 map bytes of this block and widens each to a 32-bit lane.
        const __m256i cx =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ox + x)));
        const __m256i cy =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(oy + x)));
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(cy, stride), cx);
        // The gather reads four bytes at each marked index, so snow needs 3 bytes beyond the
        // largest index, 255 * 640 + 259 in all. Unmarked lanes are not read and stay 0, and the
        // AND keeps the indexed byte.
        const __m256i v = _mm256_and_si256(
            _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(snow),
                                        index, marked, 1),
            byte);
        const __m256i plain = _mm256_mullo_epi32(v, spread);
        // The scalar bright rule: OR with 0xE0, shift left by 2, mask to one byte, then spread to
        // three channels.
        const __m256i lifted =
            _mm256_and_si256(_mm256_slli_epi32(_mm256_or_si256(v, high), 2), byte);
        const __m256i bright = _mm256_mullo_epi32(lifted, spread);
        // Mirrors the scalar chain: a grey 1 lane whose v is 2 takes the bright value, as grey(2)
        // would.
        const __m256i to_bright =
            _mm256_or_si256(is2, _mm256_and_si256(is1, _mm256_cmpeq_epi32(v, two)));
        // Grey 1 lanes take plain first, then every to_bright lane is overwritten with bright.
        // Unmarked lanes keep p, so the full-width store rewrites them unchanged.
        __m256i out = _mm256_blendv_epi8(p, plain, is1);
        out = _mm256_blendv_epi8(out, bright, to_bright);
        _mm256_storeu_si256(at, out);
    }
    fill_snow_scalar(row + x, ox + x, oy + x, snow, n - x);
}

// Sixteen pixels per pass, using mask registers in place of vector masks; the steps match
// fill_snow_avx2.
QUILD_TARGET_AVX512 void fill_snow_avx512(uint32_t* row, const uint8_t* ox, const uint8_t* oy,
                                          const uint8_t* snow, size_t n) {
    const __m512i snow1 = _mm512_set1_epi32(int(kSnowPixel));
    const __m512i snow2 = _mm512_set1_epi32(int(kBrightSnowPixel));
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512i spread = _mm512_set1_epi32(int(0x010101u));
    const __m512i high = _mm512_set1_epi32(0xE0);
    const __m512i two = _mm512_set1_epi32(2);
    const __m512i stride = _mm512_set1_epi32(kFrameWidth);
    size_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m512i p = _mm512_loadu_si512(row + x);
        const __mmask16 is1 = _mm512_cmpeq_epi32_mask(p, snow1);
        const __mmask16 is2 = _mm512_cmpeq_epi32_mask(p, snow2);
        const __mmask16 marked = is1 | is2;
        if (marked == 0) continue;
        const __m512i cx =
            _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ox + x)));
        const __m512i cy =
            _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(oy + x)));
        const __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(cy, stride), cx);
        const __m512i v = _mm512_and_si512(
            _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), marked, index, snow, 1), byte);
        const __m512i plain = _mm512_mullo_epi32(v, spread);
        const __m512i lifted =
            _mm512_and_si512(_mm512_slli_epi32(_mm512_or_si512(v, high), 2), byte);
        const __m512i bright = _mm512_mullo_epi32(lifted, spread);
        // The masked compare tests v == 2 only in grey 1 lanes.
        const __mmask16 to_bright = is2 | _mm512_mask_cmpeq_epi32_mask(is1, v, two);
        __m512i out = _mm512_mask_blend_epi32(is1, p, plain);
        out = _mm512_mask_blend_epi32(to_bright, out, bright);
        _mm512_storeu_si512(row + x, out);
    }
    fill_snow_scalar(row + x, ox + x, oy + x, snow, n - x);
}
#endif  // QUILD_X86_PATHS

// table_size is unnamed and unused here. It lets the scalar copy share GreyLookup's signature with
// the vector copies, which need it to bound their four-byte reads.
void grey_lookup_scalar(uint32_t* out, const uint8_t* table, size_t, const uint32_t* index,
                        size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = grey(table[index[i]]);
}

void grey_texels_scalar(uint32_t* out, const uint8_t* u, const uint8_t* v, const uint8_t* texture,
                        uint8_t d, size_t n) {
    // The uint8_t casts wrap u + d and v + d mod 256, so the texture scrolls around its edges: u =
    // 10, v = 3, d = 250 reads row 253, column 4.
    for (size_t i = 0; i < n; ++i)
        out[i] = grey(texture[size_t(uint8_t(v[i] + d)) * 256 + uint8_t(u[i] + d)]);
}

#if QUILD_X86_PATHS
// A gather reads the four bytes from each index. So as not to read past the
// table, an index within its last three bytes reads from the table's last
// word instead and shifts its byte down; the byte then goes to all three
// channels with a byte shuffle.
QUILD_TARGET_AVX2 inline __m256i grey_gather8(const uint8_t* table, __m256i index, __m256i last) {
    // Lanes whose index is above last = table_size - 4 read the final word. Example: table_size
    // 100, index 98 reads bytes 96-99, and shift = (98 - 96) * 8 = 16 brings byte 98 down to the
    // low byte.
    const __m256i start = _mm256_min_epu32(index, last);
    const __m256i word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), start, 1);
    const __m256i shift = _mm256_slli_epi32(_mm256_sub_epi32(index, start), 3);
    // Per 32-bit lane this control copies the lane's byte 0 into bytes 0-2 and zeroes byte 3
    // (0x80). The pattern repeats in both 128-bit halves because this shuffle moves bytes only
    // within a half. Higher bytes left over from the word are dropped here.
    const __m256i spread =
        _mm256_setr_epi32(int(0x80000000u), int(0x80040404u), int(0x80080808u), int(0x800C0C0Cu),
                          int(0x80000000u), int(0x80040404u), int(0x80080808u), int(0x800C0C0Cu));
    return _mm256_shuffle_epi8(_mm256_srlv_epi32(word, shift), spread);
}

// Sixteen lookups whose indices all lie in the 64 bytes from the first one
// (nearby pixels of a smooth map, a slightly stretched row) take one load and
// a byte permute; the others take a gather.
QUILD_TARGET_AVX512 inline __m512i grey_gather16(const uint8_t* table, size_t table_size,
                                                 __m512i index) {
    // The same control as grey_gather8's spread; set4 lists the lanes from highest to lowest.
    const __m512i spread =
        _mm512_set4_epi32(int(0x800C0C0Cu), int(0x80080808u), int(0x80040404u), int(0x80000000u));
    const uint32_t first = uint32_t(_mm_cvtsi128_si32(_mm512_castsi512_si128(index)));
    // Unsigned offsets from lane 0's index: an index below first wraps to a huge value and fails
    // the < 64 test, which sends the block to the gather.
    const __m512i offset = _mm512_sub_epi32(index, _mm512_set1_epi32(int(first)));
    // first + 64 <= table_size keeps the 64-byte window load inside the table.
    if (size_t(first) + 64 <= table_size &&
        _mm512_cmplt_epu32_mask(offset, _mm512_set1_epi32(64)) == 0xFFFF) {
        // Window byte k is table[first + k]. The shuffle leaves 0 in byte 3, which permutexvar
        // would turn into window[0]; the 0x7 in each nibble of the zero mask keeps that byte 0.
        const __m512i window = _mm512_loadu_si512(table + first);
        // Bytes 0-2 of each lane look up its offset, byte 3 is cleared.
        return _mm512_maskz_permutexvar_epi8(0x7777777777777777ull,
                                             _mm512_shuffle_epi8(offset, spread), window);
    }
    // Fallback identical to grey_gather8, with the clamp to table_size - 4 computed here.
    const __m512i start = _mm512_min_epu32(index, _mm512_set1_epi32(int(table_size - 4)));
    const __m512i word = _mm512_i32gather_epi32(start, table, 1);
    const __m512i shift = _mm512_slli_epi32(_mm512_sub_epi32(index, start), 3);
    return _mm512_shuffle_epi8(_mm512_srlv_epi32(word, shift), spread);
}

QUILD_TARGET_AVX2 void grey_lookup_avx2(uint32_t* out, const uint8_t* table, size_t table_size,
                                        const uint32_t* index, size_t n) {
    // table_size - 4 is the last start a four-byte read may use, so table_size must be at least 4.
    const __m256i last = _mm256_set1_epi32(int(table_size - 4));
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), grey_gather8(table, at, last));
    }
    // The scalar copy handles the last n mod 8 indices, never more than seven.
    grey_lookup_scalar(out + i, table, table_size, index + i, n - i);
}

QUILD_TARGET_AVX512 void grey_lookup_avx512(uint32_t* out, const uint8_t* table, size_t table_size,
                                            const uint32_t* index, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i at = _mm512_loadu_si512(index + i);
        _mm512_storeu_si512(out + i, grey_gather16(table, table_size, at));
    }
    grey_lookup_scalar(out + i, table, table_size, index + i, n - i);
}

QUILD_TARGET_AVX2 void grey_texels_avx2(uint32_t* out, const uint8_t* u, const uint8_t* v,
                                        const uint8_t* texture, uint8_t d, size_t n) {
    const __m128i shift = _mm_set1_epi8(char(d));
    // The texture is 256 x 256 bytes, so its last full word starts at 65532.
    const __m256i last = _mm256_set1_epi32(256 * 256 - 4);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // The byte adds wrap mod 256, the same as the scalar uint8_t casts.
        const __m128i cu =
            _mm_add_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + i)), shift);
        const __m128i cv =
            _mm_add_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + i)), shift);
        // Interleaving u (low byte) with v (high byte) forms each 16-bit index v * 256 + u, which
        // is then zero-extended to 32 bits.
        const __m256i index = _mm256_cvtepu16_epi32(_mm_unpacklo_epi8(cu, cv));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            grey_gather8(texture, index, last));
    }
    grey_texels_scalar(out + i, u + i, v + i, texture, d, n - i);
}

QUILD_TARGET_AVX512 void grey_texels_avx512(uint32_t* out, const uint8_t* u, const uint8_t* v,
                                            const uint8_t* texture, uint8_t d, size_t n) {
    const __m128i shift = _mm_set1_epi8(char(d));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i cu =
            _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i)), shift);
        const __m128i cv =
            _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i)), shift);
        // unpacklo covers pixels 0-7 and unpackhi pixels 8-15. _mm256_set_m128i takes the high
        // half first, so pixel order is kept.
        const __m256i pairs =
            _mm256_set_m128i(_mm_unpackhi_epi8(cu, cv), _mm_unpacklo_epi8(cu, cv));
        const __m512i index = _mm512_cvtepu16_epi32(pairs);
        // Passing the full table size lets a block whose indices lie within 64 bytes take the
        // window path.
        _mm512_storeu_si512(out + i, grey_gather16(texture, 256 * 256, index));
    }
    grey_texels_scalar(out + i, u + i, v + i, texture, d, n - i);
}
#endif  // QUILD_X86_PATHS

// Reference loop and the tail of the vector copies. Example: p = 0x020202 (id 2), g = 0x40, m not
// 2: grey 0x404040 XOR 0x020202 gives 0x424242.
void texture_ids_scalar(uint32_t* target, const uint32_t* const sources[4], int32_t m,
                        int32_t flipped, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = target[i];
        const uint32_t id = p & 0xFFu;
        // id - 1u wraps to a large value for id 0, so one unsigned test accepts only ids 1-4. The
        // pixel must also equal the id colour exactly, top byte included.
        if (id - 1u >= 4u || p != id * 0x010101u) continue;
        // flipped = 0 matches no id, since ids start at 1.
        const uint32_t flip = int32_t(id) == flipped ? ~0u : 0u;
        // Inverting the whole source word also inverts its green byte, so g becomes 255 - g.
        const uint32_t g = ((sources[id - 1][i] ^ flip) >> 8) & 0xFFu;
        target[i] = (int32_t(id) == m ? g << 16 : g * 0x010101u) ^ p;
    }
}

#if QUILD_X86_PATHS
// Each source is read only where a pixel holds its id (masked loads), and a
// block of pixels without any id is passed over.
QUILD_TARGET_AVX2 void texture_ids_avx2(uint32_t* target, const uint32_t* const sources[4],
                                        int32_t m, int32_t flipped, size_t n) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i spread = _mm256_set1_epi32(0x010101);
    const __m256i chosen = _mm256_set1_epi32(m);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(target + i);
        const __m256i p = _mm256_loadu_si256(at);
        const __m256i id = _mm256_and_si256(p, byte);
        // id - 1 < 4 unsigned: (id - 1) max 3 equals itself.
        const __m256i low = _mm256_sub_epi32(id, one);
        const __m256i in_range =
            _mm256_cmpeq_epi32(_mm256_min_epu32(low, _mm256_set1_epi32(3)), low);
        // A lane is marked only when its id is in range and its pixel equals id * 0x010101.
        const __m256i marked =
            _mm256_and_si256(in_range, _mm256_cmpeq_epi32(p, _mm256_mullo_epi32(id, spread)));
        if (_mm256_testz_si256(marked, marked)) continue;
        __m256i source = _mm256_setzero_si256();
        // Each lane has one id, so the four masked loads fill disjoint lanes and OR together.
        // Lanes of other ids read 0 without touching that source.
        for (int j = 0; j < 4; ++j) {
            const __m256i mine =
                _mm256_and_si256(marked, _mm256_cmpeq_epi32(id, _mm256_set1_epi32(j + 1)));
            if (_mm256_testz_si256(mine, mine)) continue;
            const __m256i loaded =
                _mm256_maskload_epi32(reinterpret_cast<const int*>(sources[j] + i), mine);
            source = _mm256_or_si256(source, loaded);
        }
        // cmpeq gives all ones where id equals flipped, inverting those lanes. Unmarked lanes may
        // be inverted too, but the final blend discards them.
        source = _mm256_xor_si256(source, _mm256_cmpeq_epi32(id, _mm256_set1_epi32(flipped)));
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(source, 8), byte);
        const __m256i value =
            _mm256_blendv_epi8(_mm256_mullo_epi32(g, spread), _mm256_slli_epi32(g, 16),
                               _mm256_cmpeq_epi32(id, chosen));
        // All eight lanes are stored, and unmarked ones get back their own p.
        _mm256_storeu_si256(at, _mm256_blendv_epi8(p, _mm256_xor_si256(value, p), marked));
    }
    // Each source pointer moves on by i, so the scalar tail indexes every array from 0.
    const uint32_t* rest[4] = {sources[0] + i, sources[1] + i, sources[2] + i, sources[3] + i};
    texture_ids_scalar(target + i, rest, m, flipped, n - i);
}

// The steps of texture_ids_avx2 with mask registers; the final masked store writes only marked
// pixels.
QUILD_TARGET_AVX512 void texture_ids_avx512(uint32_t* target, const uint32_t* const sources[4],
                                            int32_t m, int32_t flipped, size_t n) {
    const __m512i byte = _mm512_set1_epi32(0xFF);
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i four = _mm512_set1_epi32(4);
    const __m512i spread = _mm512_set1_epi32(0x010101);
    const __m512i chosen = _mm512_set1_epi32(m);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i p = _mm512_loadu_si512(target + i);
        const __m512i id = _mm512_and_si512(p, byte);
        // Unsigned id - 1 < 4 is the scalar range test.
        const __mmask16 in_range = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(id, one), four);
        const __mmask16 marked =
            _mm512_mask_cmpeq_epi32_mask(in_range, p, _mm512_mullo_epi32(id, spread));
        if (marked == 0) continue;
        __m512i source = _mm512_setzero_si512();
        for (int j = 0; j < 4; ++j) {
            const __mmask16 mine =
                _mm512_mask_cmpeq_epi32_mask(marked, id, _mm512_set1_epi32(j + 1));
            if (mine != 0) source = _mm512_mask_loadu_epi32(source, mine, sources[j] + i);
        }
        // XOR with all ones inverts the source where id equals flipped, and leaves other lanes as
        // loaded.
        source =
            _mm512_mask_xor_epi32(source, _mm512_cmpeq_epi32_mask(id, _mm512_set1_epi32(flipped)),
                                  source, _mm512_set1_epi32(-1));
        const __m512i g = _mm512_and_si512(_mm512_srli_epi32(source, 8), byte);
        const __m512i value =
            _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(id, chosen),
                                    _mm512_mullo_epi32(g, spread), _mm512_slli_epi32(g, 16));
        _mm512_mask_storeu_epi32(target + i, marked, _mm512_xor_si512(value, p));
    }
    const uint32_t* rest[4] = {sources[0] + i, sources[1] + i, sources[2] + i, sources[3] + i};
    texture_ids_scalar(target + i, rest, m, flipped, n - i);
}
#endif  // QUILD_X86_PATHS

// Each kernel's copies, by path.
using FillSnow = void(uint32_t*, const uint8_t*, const uint8_t*, const uint8_t*, size_t);
using GreyLookup = void(uint32_t*, const uint8_t*, size_t, const uint32_t*, size_t);
using GreyTexels = void(uint32_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t, size_t);
using TextureIds = void(uint32_t*, const uint32_t* const[4], int32_t, int32_t, size_t);
// Each table holds one kernel's scalar, AVX2 and AVX-512 copies, which pick_kernel chooses from by
// path.
constexpr PathKernels<FillSnow> kFillSnow =
    QUILD_PATH_KERNELS(fill_snow_scalar, fill_snow_avx2, fill_snow_avx512);
constexpr PathKernels<GreyLookup> kGreyLookup =
    QUILD_PATH_KERNELS(grey_lookup_scalar, grey_lookup_avx2, grey_lookup_avx512);
constexpr PathKernels<GreyTexels> kGreyTexels =
    QUILD_PATH_KERNELS(grey_texels_scalar, grey_texels_avx2, grey_texels_avx512);
constexpr PathKernels<TextureIds> kTextureIds =
    QUILD_PATH_KERNELS(texture_ids_scalar, texture_ids_avx2, texture_ids_avx512);

}  // namespace

void fill_snow(uint32_t* row, const uint8_t* ox, const uint8_t* oy, const uint8_t* snow, size_t n,
               uint8_t path) {
    pick_kernel(kFillSnow, path)(row, ox, oy, snow, n);
}

void grey_lookup(uint32_t* out, const uint8_t* table, size_t table_size, const uint32_t* index,
                 size_t n, uint8_t path) {
    pick_kernel(kGreyLookup, path)(out, table, table_size, index, n);
}

void grey_texels(uint32_t* out, const uint8_t* u, const uint8_t* v, const uint8_t* texture,
                 uint8_t d, size_t n, uint8_t path) {
    pick_kernel(kGreyTexels, path)(out, u, v, texture, d, n);
}

// Each sources[j] is read at the same positions as target, so it must hold n words from where
// target starts.
void texture_ids(uint32_t* target, const uint32_t* const sources[4], int32_t m, int32_t flipped,
                 size_t n, uint8_t path) {
    pick_kernel(kTextureIds, path)(target, sources, m, flipped, n);
}

}  // namespace quild
