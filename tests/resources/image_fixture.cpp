/*
 * Builds inputs for the image decoder tests: gradient images, JPEG bytes encoded from them with
 * libjpeg, and hand-made TGA files. MemberFile writes a member between lead and trail bytes into a
 * temporary file and deletes that file on destruction. Its offset and size delimit the member, so
 * a decoder that strays outside them meets foreign bytes.
 */
#include "resources/image_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

// clang-format off
#include <jpeglib.h>
// clang-format on

namespace quild::test {

// The ramps a and b run from 0 to 255 across the image, so x 47 of 48 gives 255, and a dimension
// of 1 divides by 1, not 0. Grey is the mean of the two ramps. Colour packs red a, green b and
// blue 255 - a.
Image gradient_image(uint8_t kind, int32_t width, int32_t height) {
    Image im;
    im.kind = kind;
    im.width = width;
    im.height = height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t a = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            const uint8_t b = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            if (kind == kImageGrey)
                im.grey.push_back(uint8_t((a + b) / 2));
            else
                im.colour.push_back((uint32_t(a) << 16) | (uint32_t(b) << 8) | uint32_t(255 - a));
        }
    return im;
}

// Encodes at quality 100, one scanline per call, into a buffer that jpeg_mem_dest allocates. With
// the standard error manager, a libjpeg error exits the process rather than returning. The bytes
// are copied out before the compressor is destroyed and the buffer freed.
std::vector<uint8_t> jpeg_file(const Image& image, bool progressive) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long mem_size = 0;
    jpeg_mem_dest(&c, &mem, &mem_size);
    const bool grey = image.kind == kImageGrey;
    c.image_width = JDIMENSION(image.width);
    c.image_height = JDIMENSION(image.height);
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> line(size_t(image.width) * c.input_components);
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t i = size_t(y) * image.width + x;
            if (grey) {
                line[x] = image.grey[i];
            } else {
                const uint32_t p = image.colour[i];
                line[3 * x] = uint8_t(p >> 16);
                line[3 * x + 1] = uint8_t(p >> 8);
                line[3 * x + 2] = uint8_t(p);
            }
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(mem, mem + mem_size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

// Only the ID length, type, little-endian width and height, and depth (24 for type 2, else 8) are
// set. The body follows as given, so it must carry any ID bytes and any palette itself.
std::vector<uint8_t> tga_file(uint8_t type, uint16_t width, uint16_t height,
                              const std::vector<uint8_t>& body, uint8_t id_length) {
    std::vector<uint8_t> f(18 + body.size(), 0);
    f[0] = id_length;
    f[2] = type;
    f[12] = uint8_t(width);
    f[13] = uint8_t(width >> 8);
    f[14] = uint8_t(height);
    f[15] = uint8_t(height >> 8);
    f[16] = type == 2 ? 24 : 8;
    std::copy(body.begin(), body.end(), f.begin() + 18);
    return f;
}

// mkstemp fills in the XXXXXX and opens a unique file, and 0xEE lead bytes precede the member. If
// mkstemp fails, nothing is written.
MemberFile::MemberFile(const std::vector<uint8_t>& member, const std::vector<uint8_t>& trail,
                       int32_t lead) {
    char name[] = "/tmp/quild_image_XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    offset = lead;
    size = uint32_t(member.size());
    std::vector<uint8_t> bytes(size_t(lead), 0xEE);
    bytes.insert(bytes.end(), member.begin(), member.end());
    bytes.insert(bytes.end(), trail.begin(), trail.end());
    if (fd >= 0) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        (void)written;
        close(fd);
    }
}

// Deletes the file that path names.
MemberFile::~MemberFile() {
    unlink(path.c_str());
}

}  // namespace quild::test
