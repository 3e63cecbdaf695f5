// JPEG members through the engine's bounded source: headers, scans, members
// that end early, pictures larger than their member may be.
#include "image_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto decode = [](quild::MemberFile& m, const quild::ImageExpect& limit, quild::Image& im,
                     std::string* error) { return quild::decode_jpeg(m, limit, im, error); };
    quild::fuzz::decode_member(data, size, decode, 1);
    return 0;
}
