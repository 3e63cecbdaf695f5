// TGA members: the header, the ID field, colour maps, origins and depths.
#include "image_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto decode = [](quild::MemberFile& m, const quild::ImageExpect& limit, quild::Image& im,
                     std::string* error) { return quild::decode_tga(m, limit, im, error); };
    quild::fuzz::decode_member(data, size, decode, 0);
    return 0;
}
