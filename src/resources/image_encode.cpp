// JPEG (libjpeg compressor, in memory) and uncompressed TGA writers.
#include "resources/image_encode.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace quild {
namespace {

bool sizes_ok(int32_t width, int32_t height) {
    // The TGA header stores width and height in 16-bit fields, so 65535 is the largest size either
    // writer accepts.
    return width >= 1 && height >= 1 && width <= 65535 && height <= 65535;
}

bool image_ok(const Image& image) {
    if (!sizes_ok(image.width, image.height)) return false;
    const std::size_t count = std::size_t(image.width) * std::size_t(image.height);
    // The pixel vector must hold exactly width x height entries; any other kind, including the
    // colour-mapped kind 0, is refused.
    if (image.kind == kImageGrey) return image.grey.size() == count;
    if (image.kind == kImageColour) return image.colour.size() == count;
    return false;
}

// libjpeg reports errors through error_exit, which must not return: jump back.
struct JpegError {
    // mgr must stay the first member: libjpeg is given its address, and jpeg_error_jump casts that
    // pointer back to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpeg_error_jump(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    // Control resumes in the setjmp branch of encode_jpeg, which destroys the compressor and frees
    // the output buffer.
    std::longjmp(error->jump, 1);
}

void put_u16(std::vector<uint8_t>& out, std::size_t at, int value) {
    // Little-endian, as TGA fields are: 256 is written as 0x00, 0x01.
    out[at] = uint8_t(value & 0xFF);
    out[at + 1] = uint8_t((value >> 8) & 0xFF);
}

std::vector<uint8_t> tga_header(int type, int32_t width, int32_t height, int depth, bool mapped) {
    std::vector<uint8_t> header(18, 0);
    // Byte 1 says whether a colour map follows, and byte 2 holds the image type: 1 mapped, 2 true
    // colour, 3 grey.
    header[1] = mapped ? 1 : 0;
    header[2] = uint8_t(type);
    if (mapped) {
        put_u16(header, 3, 0);    // first entry
        put_u16(header, 5, 256);  // entry count
        // 256 entries of 24 bits are the 768 palette bytes the mapped writer puts right after the
        // header.
        header[7] = 24;           // bits per entry
    }
    put_u16(header, 12, width);
    put_u16(header, 14, height);
    header[16] = uint8_t(depth);
    header[17] = 0;  // origin bottom-left: rows are stored bottom row first
    return header;
}

// Everything between creating the compressor and finishing it; any libjpeg
// error jumps out of here back into encode_jpeg.
void compress_rows(jpeg_compress_struct& cinfo, const Image& image, int quality) {
    const bool grey = image.kind == kImageGrey;
    const int components = grey ? 1 : 3;
    std::vector<uint8_t> row(std::size_t(image.width) * std::size_t(components));
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = components;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, so each pass converts and writes the row it
    // names.
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::size_t base = std::size_t(cinfo.next_scanline) * std::size_t(image.width);
        if (grey) {
            for (int32_t x = 0; x < image.width; ++x)
                row[std::size_t(x)] = image.grey[base + std::size_t(x)];
        } else {
            for (int32_t x = 0; x < image.width; ++x) {
                const uint32_t p = image.colour[base + std::size_t(x)];
                // 0x00RRGGBB pixels become R, G, B bytes: 0x00112233 gives 0x11, 0x22, 0x33.
                row[3 * std::size_t(x)] = uint8_t(p >> 16);
                row[3 * std::size_t(x) + 1] = uint8_t(p >> 8);
                row[3 * std::size_t(x) + 2] = uint8_t(p);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
}

}  // namespace

std::vector<uint8_t> encode_jpeg(const Image& image, int quality) {
    if (!image_ok(image)) return {};
    // The compressor state and its output live in memory whose address is
    // taken, so nothing the error jump needs is held in a clobbered register.
    struct State {
        jpeg_compress_struct cinfo;
        JpegError error;
        unsigned char* buffer;
        unsigned long size;
    };
    // Zeroing leaves buffer null and size 0, so the error path can free it even if jpeg_mem_dest
    // has not run.
    State st{};
    st.cinfo.err = jpeg_std_error(&st.error.mgr);
    st.error.mgr.error_exit = jpeg_error_jump;
    // setjmp returns nonzero only when an error jumps back; the compressor is then destroyed and
    // an empty vector returned.
    if (setjmp(st.error.jump)) {
        jpeg_destroy_compress(&st.cinfo);
        std::free(st.buffer);
        return {};
    }
    jpeg_create_compress(&st.cinfo);
    // With a null buffer libjpeg allocates the output itself, and both paths release it with
    // std::free.
    jpeg_mem_dest(&st.cinfo, &st.buffer, &st.size);
    // Quality is clamped to 1..100, so 0 becomes 1 and 150 becomes 100.
    compress_rows(st.cinfo, image, quality < 1 ? 1 : quality > 100 ? 100 : quality);
    // The bytes are copied out before the buffer is freed.
    std::vector<uint8_t> result(st.buffer, st.buffer + st.size);
    jpeg_destroy_compress(&st.cinfo);
    std::free(st.buffer);
    return result;
}

std::vector<uint8_t> encode_tga(const Image& image) {
    if (!image_ok(image)) return {};
    const bool grey = image.kind == kImageGrey;
    std::vector<uint8_t> out =
        tga_header(grey ? 3 : 2, image.width, image.height, grey ? 8 : 24, false);
    const std::size_t width = std::size_t(image.width);
    // A 640 x 480 colour image comes to 18 + 640 x 480 x 3 = 921618 bytes.
    out.reserve(out.size() + width * std::size_t(image.height) * (grey ? 1 : 3));
    // Rows are written bottom row first, matching the bottom-left origin set in the header.
    for (int32_t y = image.height - 1; y >= 0; --y) {
        const std::size_t base = std::size_t(y) * width;
        for (std::size_t x = 0; x < width; ++x) {
            if (grey) {
                out.push_back(image.grey[base + x]);
            } else {
                const uint32_t p = image.colour[base + x];
                out.push_back(uint8_t(p));        // blue
                out.push_back(uint8_t(p >> 8));   // green
                out.push_back(uint8_t(p >> 16));  // red
            }
        }
    }
    return out;
}

std::vector<uint8_t> encode_tga_mapped(int32_t width, int32_t height,
                                       const std::vector<uint8_t>& indices,
                                       const std::array<uint32_t, 256>& palette) {
    if (!sizes_ok(width, height)) return {};
    const std::size_t w = std::size_t(width);
    // One index byte per pixel is required; any other count returns an empty vector.
    if (indices.size() != w * std::size_t(height)) return {};
    std::vector<uint8_t> out = tga_header(1, width, height, 8, true);
    out.reserve(out.size() + 768 + indices.size());
    // Each of the 256 palette entries becomes three bytes, blue first, and its top byte is
    // dropped.
    for (uint32_t colour : palette) {
        out.push_back(uint8_t(colour));        // blue
        out.push_back(uint8_t(colour >> 8));   // green
        out.push_back(uint8_t(colour >> 16));  // red
    }
    // Index rows are copied whole, bottom row first, as in the other writer.
    for (int32_t y = height - 1; y >= 0; --y) {
        const auto first = indices.begin() + std::ptrdiff_t(std::size_t(y) * w);
        out.insert(out.end(), first, first + std::ptrdiff_t(w));
    }
    return out;
}

}  // namespace quild
