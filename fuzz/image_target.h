// The body of the image decoder targets: the input is one member, decoded
// once with no limit but the ceiling and once as an effect's exact picture.
// A picture that decodes must hold exactly what its kind and size promise; a
// refusal must leave no pixels and say why.
#pragma once

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "resources/image.h"

namespace quild::fuzz {

inline void check_decoded(const Image& im) {
    const size_t pixels = size_t(im.width) * size_t(im.height);
    bool ok = im.width > 0 && im.height > 0;
    if (im.kind == kImageGrey) ok = ok && im.grey.size() == pixels && im.colour.empty();
    if (im.kind == kImageColour) ok = ok && im.colour.size() == pixels && im.grey.empty();
    // Colour-mapped TGA: complemented indices and both palettes.
    if (im.kind == 0)
        ok = ok && im.grey.size() == pixels && im.palette_planes.size() == 768 &&
             im.palette_levels.size() == 768;
    if (!ok) __builtin_trap();
}

// `decode` is decode_jpeg or decode_tga; `success` its success value.
template <typename Decode>
void decode_member(const uint8_t* data, size_t size, Decode decode, int success) {
    for (const ImageExpect& limit : {ImageExpect{}, expect_exact(kImageGrey, 640, 480)}) {
        MemberFile member = member_of(data, size);
        Image im;
        std::string error;
        const bool ok = decode(member, limit, im, &error) == success;
        member_close(member);
        if (ok) check_decoded(im);
        if (!ok && (error.empty() || !im.grey.empty() || !im.colour.empty())) __builtin_trap();
    }
}

}  // namespace quild::fuzz
