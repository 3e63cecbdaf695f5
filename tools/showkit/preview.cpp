// PNG writing through libpng.
#include "preview.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace showkit {

// Writes the first min(height, max_rows) rows as 8-bit RGB, so a height of 1960 with max_rows 480
// gives 480 rows. Returns false on an empty size, a file that will not open, or a libpng error.
bool write_png(const std::string& path, const quild::Image& image, int max_rows) {
    const int w = image.width, h = std::min(image.height, max_rows);
    if (w <= 0 || h <= 0) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(std::size_t(w) * 3);
    // On a libpng error, later calls jump back here, so the structs are freed and the file is
    // closed before returning false.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            // Multiplying a grey byte by 0x010101 copies it into all three channels: 0x80 becomes
            // 0x808080, with red in bits 16 to 23.
            uint32_t p = image.kind == quild::kImageColour ? image.colour[i]
                                                           : uint32_t(image.grey[i]) * 0x010101u;
            row[std::size_t(x) * 3] = png_byte(p >> 16);
            row[std::size_t(x) * 3 + 1] = png_byte(p >> 8);
            row[std::size_t(x) * 3 + 2] = png_byte(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The close result counts, because buffered bytes are flushed there.
    return std::fclose(f) == 0;
}

}  // namespace showkit
