// Uncompressed TGA members: types 1 (colour-mapped), 2 (24-bit) and 3 (grey).
//
// Only the type, width and height of the 18-byte header are read. The pixel
// data are taken to start right after the header (ID bytes are not skipped), a
// colour map to be 256 entries of blue, green, red, and rows to be stored bottom
// row first. Other types set width and height and load no pixels. A zero width
// or height, or pixel data reaching past the member's end, is a failure.
#include <cstdio>
#include <new>

#include "resources/image.h"

namespace quild {
namespace {

constexpr uint32_t kHeaderBytes = 18;
constexpr uint32_t kColourMapBytes = 768;

struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

bool read_at(std::FILE* f, int64_t pos, void* buffer, size_t n) {
    if (std::fseek(f, long(pos), SEEK_SET) != 0) return false;
    return std::fread(buffer, 1, n, f) == n;
}

int fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return -1;
}

// Copies `height` rows of `row_bytes` from bottom-up `file_rows` to top-down `dst`.
template <typename Convert>
void flip_rows(const uint8_t* file_rows, size_t row_bytes, int32_t height, Convert convert) {
    for (int32_t i = 0; i < height; ++i) convert(i, file_rows + size_t(height - 1 - i) * row_bytes);
}

int decode_pixels(std::FILE* f, int64_t data, int type, int32_t w, int32_t h, Image& out,
                  std::string* error) {
    const size_t pixels = size_t(w) * size_t(h);
    if (type == 3) {
        std::vector<uint8_t> file_rows(pixels);
        if (!read_at(f, data, file_rows.data(), pixels))
            return fail(error, "TGA pixel data unreadable");
        out.grey.resize(pixels);
        flip_rows(file_rows.data(), size_t(w), h, [&](int32_t i, const uint8_t* src) {
            std::copy(src, src + w, out.grey.data() + size_t(i) * w);
        });
        out.kind = kImageGrey;
    } else if (type == 2) {
        std::vector<uint8_t> file_rows(pixels * 3);
        if (!read_at(f, data, file_rows.data(), pixels * 3))
            return fail(error, "TGA pixel data unreadable");
        out.colour.resize(pixels);
        flip_rows(file_rows.data(), size_t(w) * 3, h, [&](int32_t i, const uint8_t* src) {
            uint32_t* dst = out.colour.data() + size_t(i) * w;
            for (int32_t x = 0; x < w; ++x, src += 3)
                dst[x] = uint32_t(src[0]) | (uint32_t(src[1]) << 8) | (uint32_t(src[2]) << 16);
        });
        out.kind = kImageColour;
    } else {  // type 1
        uint8_t map[kColourMapBytes];
        if (!read_at(f, data, map, kColourMapBytes))
            return fail(error, "TGA colour map unreadable");
        out.palette_planes.assign(kColourMapBytes, 0);
        out.palette_levels.assign(kColourMapBytes, 0);
        for (int e = 0; e < 256; ++e) {
            const uint8_t blue = map[3 * e], green = map[3 * e + 1], red = map[3 * e + 2];
            const int r = 255 - e;
            out.palette_planes[r] = blue;
            out.palette_planes[256 + r] = green;
            out.palette_planes[512 + r] = red;
            out.palette_levels[3 * r] = red / 4;
            out.palette_levels[3 * r + 1] = green / 4;
            out.palette_levels[3 * r + 2] = blue / 4;
        }
        std::vector<uint8_t> file_rows(pixels);
        if (!read_at(f, data + kColourMapBytes, file_rows.data(), pixels))
            return fail(error, "TGA pixel data unreadable");
        out.grey.resize(pixels);
        flip_rows(file_rows.data(), size_t(w), h, [&](int32_t i, const uint8_t* src) {
            uint8_t* dst = out.grey.data() + size_t(i) * w;
            // Complemented so that a pixel value indexes both palettes directly.
            for (int32_t x = 0; x < w; ++x) dst[x] = uint8_t(255 - src[x]);
        });
        // The kind stays 0: drawing routines take only grey and colour images.
    }
    return 0;
}

}  // namespace

int decode_tga(const std::string& path, int32_t offset, uint32_t size, Image& out,
               std::string* error) {
    File file;
    file.f = std::fopen(path.c_str(), "rb");
    if (!file.f) return fail(error, "cannot open " + path);
    if (offset < 0) return fail(error, "TGA member offset is negative");

    uint8_t header[kHeaderBytes];
    if (size < kHeaderBytes || !read_at(file.f, offset, header, kHeaderBytes))
        return fail(error, "TGA header truncated (member of " + std::to_string(size) + " bytes)");
    const int type = header[2];
    const int32_t w = header[12] | (header[13] << 8);
    const int32_t h = header[14] | (header[15] << 8);
    if (w == 0 || h == 0)
        return fail(error, "TGA has zero size " + std::to_string(w) + " x " + std::to_string(h));

    Image decoded;
    if (type >= 1 && type <= 3) {
        const uint64_t per_pixel = type == 2 ? 3 : 1;
        const uint64_t need = kHeaderBytes + (type == 1 ? kColourMapBytes : 0) +
                              uint64_t(w) * uint64_t(h) * per_pixel;
        if (need > size)
            return fail(error, "TGA type " + std::to_string(type) + " of " + std::to_string(w) +
                                   " x " + std::to_string(h) + " needs " + std::to_string(need) +
                                   " bytes, member has " + std::to_string(size));
        try {
            if (decode_pixels(file.f, int64_t(offset) + kHeaderBytes, type, w, h, decoded, error) !=
                0)
                return -1;
        } catch (const std::bad_alloc&) {
            return fail(error, "TGA of " + std::to_string(w) + " x " + std::to_string(h) +
                                   " does not fit in memory");
        }
    }
    decoded.width = w;
    decoded.height = h;
    out = std::move(decoded);
    return 0;
}

}  // namespace quild
