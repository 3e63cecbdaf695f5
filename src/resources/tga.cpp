// Uncompressed TGA members: 8-bit colour-mapped (type 1), 24- and 32-bit true
// colour (type 2) and 8-bit grey (type 3).
//
// The header's ID field is skipped, a colour map is read as its header fields
// give it (first index, length, 24- or 32-bit entries), and rows are placed by
// the origin bits: bottom row first unless bit 5 of the descriptor is set, left
// to right unless bit 4 is. A colour-mapped file whose map fields are all
// zero is read with a map of 256 entries of 3 bytes, as files written that
// way have always been read. Every other kind is refused with what it is. A
// zero width or height, a picture larger than the member may be, or data
// reaching past the member's end is a failure, found before any pixel is
// allocated.
#include <algorithm>
#include <new>

#include "resources/image.h"

namespace quild {
namespace {

constexpr uint32_t kHeaderBytes = 18;
constexpr uint32_t kPaletteBytes = 768;
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kTopToBottom = 0x20;

struct Header {
    uint8_t id_length, map_type, type;
    uint16_t map_first, map_length;
    uint8_t map_bits;
    int32_t width, height;
    uint8_t depth, descriptor;
};

Header parse_header(const uint8_t* h) {
    auto u16 = [h](int at) { return uint16_t(h[at] | h[at + 1] << 8); };
    return Header{h[0], h[1], h[2], u16(3), u16(5), h[7], u16(12), u16(14), h[16], h[17]};
}

int fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return -1;
}

// Empty when the reader takes the layout; else what the file is, for the refusal.
std::string unsupported(const Header& h) {
    const std::string type = " (type " + std::to_string(h.type) + ")";
    switch (h.type) {
        case 1:
            if (h.depth != 8) return std::to_string(h.depth) + "-bit colour-mapped TGA" + type;
            if (h.map_length != 0 && h.map_bits != 24 && h.map_bits != 32)
                return "colour-mapped TGA with " + std::to_string(h.map_bits) +
                       "-bit palette entries" + type;
            return {};
        case 2:
            return h.depth == 24 || h.depth == 32
                       ? std::string()
                       : std::to_string(h.depth) + "-bit true-colour TGA" + type;
        case 3:
            return h.depth == 8 ? std::string() : std::to_string(h.depth) + "-bit grey TGA" + type;
        case 0:
            return "TGA without image data" + type;
        case 9:
        case 10:
        case 11:
            return "run-length encoded TGA" + type;
        default:
            return "TGA of unknown type" + type;
    }
}

// Fills the two palettes from a colour map whose entry e (blue, green, red at
// the entry's first three bytes) stands for pixel value first + e. Palette
// position r = 255 - value, so that the complemented pixel indexes it directly.
void fill_palettes(const std::vector<uint8_t>& map, uint32_t first, uint32_t entry_bytes,
                   Image& out) {
    out.palette_planes.assign(kPaletteBytes, 0);
    out.palette_levels.assign(kPaletteBytes, 0);
    const uint32_t entries = uint32_t(map.size() / entry_bytes);
    for (uint32_t e = 0; e < entries && first + e < 256; ++e) {
        const uint8_t* c = &map[size_t(e) * entry_bytes];
        const uint8_t blue = c[0], green = c[1], red = c[2];
        const uint32_t r = 255 - (first + e);
        out.palette_planes[r] = blue;
        out.palette_planes[256 + r] = green;
        out.palette_planes[512 + r] = red;
        out.palette_levels[3 * r] = red / 4;
        out.palette_levels[3 * r + 1] = green / 4;
        out.palette_levels[3 * r + 2] = blue / 4;
    }
}

// Reads the rows into `out` (already sized), placing file row n and pixel x
// by the origin bits; `convert` turns a file pixel into a stored one.
template <typename Pixel, typename Convert>
bool read_rows(MemberFile& member, const Header& h, uint32_t pixel_bytes, Pixel* out,
               Convert convert) {
    std::vector<uint8_t> row(size_t(h.width) * pixel_bytes);
    const bool top_first = h.descriptor & kTopToBottom;
    const bool mirrored = h.descriptor & kRightToLeft;
    for (int32_t n = 0; n < h.height; ++n) {
        if (!member_read(member, row.data(), row.size())) return false;
        Pixel* dst = out + size_t(top_first ? n : h.height - 1 - n) * size_t(h.width);
        const uint8_t* src = row.data();
        for (int32_t x = 0; x < h.width; ++x, src += pixel_bytes)
            dst[mirrored ? h.width - 1 - x : x] = convert(src);
    }
    return true;
}

int decode_body(MemberFile& member, const Header& h, Image& out, std::string* error) {
    const size_t pixels = size_t(h.width) * size_t(h.height);
    std::vector<uint8_t> id(h.id_length);
    if (!member_read(member, id.data(), id.size())) return fail(error, "TGA ID field unreadable");
    if (h.type == 1) {
        // An all-zero map specification stands for 256 entries of 3 bytes.
        const bool plain = h.map_length == 0;
        const uint32_t entry_bytes = plain ? 3 : h.map_bits / 8;
        std::vector<uint8_t> map(size_t(plain ? 256 : h.map_length) * entry_bytes);
        if (!member_read(member, map.data(), map.size()))
            return fail(error, "TGA colour map unreadable");
        fill_palettes(map, plain ? 0 : h.map_first, entry_bytes, out);
        out.grey.resize(pixels);
        // Complemented so that a pixel value indexes both palettes directly.
        if (!read_rows(member, h, 1, out.grey.data(),
                       [](const uint8_t* p) { return uint8_t(~*p); }))
            return fail(error, "TGA pixel data unreadable");
        // The kind stays 0: drawing routines take only grey and colour images.
        return 0;
    }
    // A colour map in front of true-colour or grey data is skipped.
    if (h.map_type != 0) {
        std::vector<uint8_t> map(size_t(h.map_length) * ((h.map_bits + 7u) / 8u));
        if (!member_read(member, map.data(), map.size()))
            return fail(error, "TGA colour map unreadable");
    }
    if (h.type == 3) {
        out.grey.resize(pixels);
        if (!read_rows(member, h, 1, out.grey.data(), [](const uint8_t* p) { return *p; }))
            return fail(error, "TGA pixel data unreadable");
        out.kind = kImageGrey;
        return 0;
    }
    out.colour.resize(pixels);
    if (!read_rows(member, h, h.depth / 8u, out.colour.data(), [](const uint8_t* p) {
            return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        }))
        return fail(error, "TGA pixel data unreadable");
    out.kind = kImageColour;
    return 0;
}

}  // namespace

int decode_tga(MemberFile& member, const ImageExpect& limit, Image& out, std::string* error) {
    const uint32_t size = member.remaining;
    uint8_t raw[kHeaderBytes];
    if (!member_read(member, raw, kHeaderBytes))
        return fail(error, "TGA header truncated (member of " + std::to_string(size) + " bytes)");
    const Header h = parse_header(raw);
    if (h.width == 0 || h.height == 0)
        return fail(error, "TGA has zero size " + std::to_string(h.width) + " x " +
                               std::to_string(h.height));
    const std::string layout = unsupported(h);
    if (!layout.empty())
        return fail(error, layout +
                               " is not supported: store it as uncompressed 8-bit grey, "
                               "8-bit colour-mapped, or 24- or 32-bit true colour");

    uint64_t map_bytes = 0;
    if (h.type == 1)
        map_bytes = h.map_length == 0 ? kPaletteBytes : uint64_t(h.map_length) * (h.map_bits / 8);
    else if (h.map_type != 0)
        map_bytes = uint64_t(h.map_length) * ((h.map_bits + 7u) / 8u);
    const uint64_t need = kHeaderBytes + h.id_length + map_bytes +
                          uint64_t(h.width) * uint64_t(h.height) * (h.depth / 8u);
    if (need > size)
        return fail(error, "TGA type " + std::to_string(h.type) + " of " + std::to_string(h.width) +
                               " x " + std::to_string(h.height) + " needs " + std::to_string(need) +
                               " bytes, member has " + std::to_string(size));
    const uint8_t kind = h.type == 3 ? kImageGrey : h.type == 2 ? kImageColour : 0;
    bool mismatch = false;
    const std::string refusal =
        image_size_refusal(limit, kind, uint64_t(h.width), uint64_t(h.height), &mismatch);
    if (!refusal.empty()) return fail(error, mismatch ? refusal : "TGA " + refusal);

    Image decoded;
    try {
        if (decode_body(member, h, decoded, error) != 0) return -1;
    } catch (const std::bad_alloc&) {
        return fail(error, "TGA of " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                               " does not fit in memory");
    }
    decoded.width = h.width;
    decoded.height = h.height;
    out = std::move(decoded);
    return 0;
}

}  // namespace quild
