// Image encoders for tools and tests: the inverse of the image loader.
//
// encode_jpeg writes a baseline JPEG through libjpeg's compressor: grey images
// (kind 1) as single-component files, so that they decode as grey again; colour
// images (kind 2) from their 0x00RRGGBB pixels as three-component files.
// encode_tga writes an uncompressed TGA with rows bottom-up: type 3 for grey,
// type 2 (24-bit, bytes blue, green, red) for colour. encode_tga_mapped writes a
// type 1 colour-mapped TGA of 8-bit indices with a 256-entry palette.
// Every encoder returns an empty vector when the image is not what it accepts
// (wrong kind, sizes outside 1..65535, pixel count not width x height).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "resources/image.h"

namespace quild {

// quality is clamped to 1..100.
std::vector<uint8_t> encode_jpeg(const Image& image, int quality);

std::vector<uint8_t> encode_tga(const Image& image);

// `indices` holds width x height palette indices, top row first; palette entry e
// is the colour 0x00RRGGBB that index e stands for.
std::vector<uint8_t> encode_tga_mapped(int32_t width, int32_t height,
                                       const std::vector<uint8_t>& indices,
                                       const std::array<uint32_t, 256>& palette);

}  // namespace quild
