/*
 * Turns a plain uncompressed TGA into one whose rows are stored as bytewise differences from the
 * row above, and back again. Both directions first check the file with read_layout, which needs
 * the pixels to end the file exactly. The encoder puts the tag in the ID field and then subtracts
 * each row's upper neighbour. The decoder checks the tag, drops the ID field and adds the rows
 * back from the top down.
 */
#include "resources/picture_rows.h"

#include <cstring>

namespace quild {
namespace {

constexpr size_t kHeaderBytes = 18;

struct Layout {
    size_t id_bytes = 0;
    size_t row_bytes = 0;
    size_t rows = 0;
};

// The layout of an uncompressed grey (8-bit) or true-colour (24-bit) TGA
// without colour map whose pixels end the file exactly; false otherwise.
bool read_layout(const std::vector<uint8_t>& tga, Layout& layout) {
    // A non-zero colour-map byte is refused, so the pixels follow the ID field directly.
    if (tga.size() < kHeaderBytes || tga[1] != 0) return false;
    const uint8_t type = tga[2], depth = tga[16];
    if (!((type == 2 && depth == 24) || (type == 3 && depth == 8))) return false;
    layout.id_bytes = tga[0];
    // Bytes per row come from the width times the bytes per pixel; for example, 640 wide at 24
    // bits gives 1920.
    layout.row_bytes = size_t(tga[12] | tga[13] << 8) * (depth / 8);
    layout.rows = size_t(tga[14] | tga[15] << 8);
    // An exact match refuses trailing or missing bytes, so the row loops never run past the
    // buffer.
    return tga.size() == kHeaderBytes + layout.id_bytes + layout.row_bytes * layout.rows;
}

}  // namespace

std::vector<uint8_t> tga_with_row_differences(const std::vector<uint8_t>& tga) {
    Layout layout;
    if (!read_layout(tga, layout) || layout.id_bytes != 0) return {};
    const size_t start = kHeaderBytes + kRowDifferenceTag.size();
    std::vector<uint8_t> out = tga;
    // The tag is spliced in right after the header, and byte 0 (the ID length) is set to its
    // length, so the pixels shift to `start`.
    out.insert(out.begin() + kHeaderBytes, kRowDifferenceTag.size(), 0);
    out[0] = uint8_t(kRowDifferenceTag.size());
    for (size_t i = 0; i < kRowDifferenceTag.size(); ++i)
        out[kHeaderBytes + i] = uint8_t(kRowDifferenceTag[i]);
    // Last row first, so that each row still has its neighbour to subtract.
    for (size_t r = layout.rows; r-- > 1;) {
        uint8_t* row = out.data() + start + r * layout.row_bytes;
        const uint8_t* above = row - layout.row_bytes;
        // Subtraction wraps modulo 256; for example, 3 below 250 is stored as 9.
        for (size_t i = 0; i < layout.row_bytes; ++i) row[i] = uint8_t(row[i] - above[i]);
    }
    return out;
}

bool tga_without_row_differences(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    Layout layout;
    if (!read_layout(in, layout) || layout.id_bytes != kRowDifferenceTag.size() ||
        std::memcmp(in.data() + kHeaderBytes, kRowDifferenceTag.data(), kRowDifferenceTag.size()) !=
            0)
        return false;
    const size_t pixels = layout.row_bytes * layout.rows;
    out.resize(kHeaderBytes + pixels);
    std::memcpy(out.data(), in.data(), kHeaderBytes);
    // The ID field is not copied, so its length must read zero.
    out[0] = 0;
    if (pixels != 0)
        std::memcpy(out.data() + kHeaderBytes, in.data() + kHeaderBytes + layout.id_bytes, pixels);
    // Rows are rebuilt top to bottom, so `above` is already restored; 9 plus 250 wraps back to 3.
    for (size_t r = 1; r < layout.rows; ++r) {
        uint8_t* row = out.data() + kHeaderBytes + r * layout.row_bytes;
        const uint8_t* above = row - layout.row_bytes;
        for (size_t i = 0; i < layout.row_bytes; ++i) row[i] = uint8_t(row[i] + above[i]);
    }
    return true;
}

}  // namespace quild
