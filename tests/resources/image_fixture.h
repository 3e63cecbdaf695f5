// Small generated image files for the loader tests: JPEG through libjpeg's
// compressor, TGA by hand, and member files placed inside padding so that a
// decoder reading outside its member is caught.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/image.h"

namespace quild::test {

// A grey (kind 1) or colour (kind 2) image whose pixels are a smooth function
// of position, so that lossy coding keeps them close.
Image gradient_image(uint8_t kind, int32_t width, int32_t height);

// JPEG file of a grey or colour image (quality 100), baseline or progressive.
std::vector<uint8_t> jpeg_file(const Image& image, bool progressive = false);

// TGA file: the 18-byte header (type, width, height, ID length), then `body`.
std::vector<uint8_t> tga_file(uint8_t type, uint16_t width, uint16_t height,
                              const std::vector<uint8_t>& body, uint8_t id_length = 0);

// A file holding `lead` bytes of 0xEE, the member, then `trail` (the bytes a
// decoder must not consume). Removed when the object goes.
struct MemberFile {
    std::string path;
    int32_t offset = 0;
    uint32_t size = 0;
    MemberFile(const std::vector<uint8_t>& member, const std::vector<uint8_t>& trail = {},
               int32_t lead = 37);
    ~MemberFile();
    MemberFile(const MemberFile&) = delete;
    MemberFile& operator=(const MemberFile&) = delete;
};

}  // namespace quild::test
