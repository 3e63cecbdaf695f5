// The member table of the default show's data pack: every image the effects,
// the splash and the mixer load, with its kind and size, and the painter that
// makes it. Plus the non-image members (colour table, mesh, score).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "painters.h"
#include "resources/pack.h"

namespace showkit {

struct ImageMember {
    std::string name;  // pack member name, '\' separated
    uint8_t kind;      // quild::kImageGrey or quild::kImageColour
    int32_t width;
    int32_t height;
    Painter paint;  // null for the fader maps, painted by index
    int fader_map = -1;
};

// Every image member, in pack order.
const std::vector<ImageMember>& image_members();

// Paints, checks against the table and encodes every member (JPEG for .jpg,
// uncompressed TGA for .tga), then adds the colour table, the mesh and the
// score. Throws std::runtime_error when a painter breaks the table.
std::vector<quild::PackMember> build_members(const PaintInput& input);

// 128 rows of 256 bytes: T[k][v] = floor(v * k / 127).
std::vector<uint8_t> make_colour_table();

}  // namespace showkit
