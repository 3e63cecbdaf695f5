// Pictures for a web page: an uncompressed TGA whose rows are stored as byte
// differences from the row before, which deflate packs about a quarter
// smaller than the rows themselves (a decoded photograph changes little from
// one row to the next). The TGA's ID field carries kRowDifferenceTag, so a
// reader knows to add the rows up again before it decodes the picture.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quild {

inline constexpr std::string_view kRowDifferenceTag = "quild rows by difference";

// `tga` as encode_tga writes it (true colour or grey, no ID field, no colour
// map) with its rows as differences and the tag in its ID field; empty for
// any other file.
std::vector<uint8_t> tga_with_row_differences(const std::vector<uint8_t>& tga);

// The plain TGA of a file tga_with_row_differences wrote. False, with `out`
// untouched, when `in` carries no tag or its sizes do not add up.
bool tga_without_row_differences(const std::vector<uint8_t>& in, std::vector<uint8_t>& out);

}  // namespace quild
