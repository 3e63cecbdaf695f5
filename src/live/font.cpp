/*
 * Holds the overlay font as one packed 40-bit word per printable ASCII character and hands out a
 * character's word; glyph_pixel in the header reads single pixels out of that word.
 */
#include "live/font.h"

namespace quild {

namespace {

// One 40-bit word per character from ' ' to '~' (see font.h for the layout).
constexpr uint64_t kGlyphs[95] = {
    0x0000000000ull, 0x0100421084ull, 0x000000014Aull, 0x0295F57D4Aull,  //  !"#
    0x013C5751E4ull, 0x00E6820B38ull, 0x036554524Cull, 0x0000000084ull,  // $%&'
    0x0088842082ull, 0x0208210888ull, 0x0009575480ull, 0x00084F9080ull,  // ()*+
    0x4108000000ull, 0x00000F8000ull, 0x0100000000ull, 0x0020820820ull,  // ,-./
    0x03A39ACE2Eull, 0x0388421184ull, 0x07D041062Eull, 0x03A211105Full,  // 0123
    0x0085F928C2ull, 0x03A210FA1Full, 0x03A31F4106ull, 0x021082083Full,  // 4567
    0x03A317462Eull, 0x030417C62Eull, 0x0008001000ull, 0x4108001000ull,  // 89:;
    0x0088882082ull, 0x0001F07C00ull, 0x0208208888ull, 0x010041062Eull,  // <=>?
    0x03E17ADE2Eull, 0x0463F8C544ull, 0x07A31F463Eull, 0x03A308422Eull,  // @ABC
    0x072518C65Cull, 0x07E10F421Full, 0x04210F421Full, 0x03E31BC22Eull,  // DEFG
    0x04631FC631ull, 0x038842108Eull, 0x0324210847ull, 0x04654C5251ull,  // HIJK
    0x07E1084210ull, 0x04631AD771ull, 0x04633AE631ull, 0x03A318C62Eull,  // LMNO
    0x04210F463Eull, 0x036558C62Eull, 0x04654F463Eull, 0x078217420Full,  // PQRS
    0x010842109Full, 0x03A318C631ull, 0x011518C631ull, 0x02AB5AC631ull,  // TUVW
    0x0462A22A31ull, 0x0108422A31ull, 0x07E082083Full, 0x039084210Eull,  // XYZ[
    0x0002222200ull, 0x038421084Eull, 0x0000004544ull, 0x07C0000000ull,  // \\]^_
    0x0000000088ull, 0x03E2F0B800ull, 0x07A318FA10ull, 0x03A3083800ull,  // `abc
    0x03E318BC21ull, 0x03A1F8B800ull, 0x02108E2126ull, 0x705F18BC00ull,  // defg
    0x04631CDA10ull, 0x0388423004ull, 0x6484211802ull, 0x04A98A4A10ull,  // hijk
    0x038842108Cull, 0x046B5AE800ull, 0x04631CD800ull, 0x03A318B800ull,  // lmno
    0x843D18F800ull, 0x085F18BC00ull, 0x04210CD800ull, 0x0782E83C00ull,  // pqrs
    0x0192847108ull, 0x036718C400ull, 0x011518C400ull, 0x02AB58C400ull,  // tuvw
    0x0454454400ull, 0x705F18C400ull, 0x07D0417C00ull, 0x0088441082ull,  // xyz{
    0x0108421084ull, 0x0208411088ull, 0x00002AA000ull,                   // |}~
};

}  // namespace

// Indexes the table by code minus 32, so ' ' (32) is row 0 and 'A' (65) is row 33; control codes,
// DEL and bytes above 126 get the word of '?' (63, row 31).
uint64_t glyph_bits(char c) {
    // The unsigned cast makes bytes above 127 compare as 128..255, which the range check below
    // sends to '?'.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code > 126) return kGlyphs['?' - 32];
    return kGlyphs[code - 32];
}

}  // namespace quild
