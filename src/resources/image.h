// Image records and the image loader.
//
// An image is kind 1 (grey, one byte per pixel in `grey`) or kind 2 (colour,
// 32-bit 0x00RRGGBB pixels in `colour`), top row first, stride = width.
// Colour-mapped TGA files keep their (complemented) index bytes in `grey`, their
// palettes in `palette_planes` / `palette_levels`, and kind 0.
//
// The loader accepts baseline and progressive JPEG (grey or colour) and
// uncompressed TGA: 8-bit grey (type 3), 24- and 32-bit true colour (type 2,
// alpha dropped) and 8-bit colour-mapped (type 1), with the ID field skipped and
// the origin bits honoured. A JPEG whose scans are complete but whose member
// ends before the end-of-image marker is accepted as if the marker were there.
//
// Every size is checked right after the header, before anything is allocated
// for the pixels: a picture larger than its effect may hold (the expectation's
// maximum, and at most kMaxImagePixels) is refused. Other failures named with
// the member: JPEG data that libjpeg cannot decode, that runs past the member's
// end or that needs more than kMaxJpegMemory of decoder memory; TGA kinds
// other than those above (run-length encoded, 15/16-bit, other depths); TGA
// members whose header declares a zero size or more bytes than the member holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/load_status.h"
#include "resources/pack.h"

namespace quild {

struct Image {
    uint8_t kind = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> grey;
    std::vector<uint32_t> colour;
    std::vector<uint8_t> palette_planes;  // 768 bytes, colour-mapped TGA only
    std::vector<uint8_t> palette_levels;  // 768 bytes, colour-mapped TGA only
};

inline constexpr uint8_t kImageGrey = 1;
inline constexpr uint8_t kImageColour = 2;

// What an effect needs of an image it indexes without bounds checks.
// A maximum of 0 means "no upper bound"; an exact size has minimum = maximum.
struct ImageExpect {
    uint8_t kind = 0;        // 1 grey, 2 colour, 0 any
    int32_t min_width = 0;   // at least this wide
    int32_t min_height = 0;  // at least this tall
    int32_t max_width = 0;   // at most this wide (0: unbounded)
    int32_t max_height = 0;  // at most this tall (0: unbounded)
};

// The largest picture any member may declare, whatever its effect accepts
// (16.7 million pixels: several times the tallest strip a show uses).
inline constexpr uint64_t kMaxImagePixels = uint64_t(1) << 24;
// What libjpeg may hold at once while decoding one picture.
inline constexpr long kMaxJpegMemory = 128L << 20;

// An image of exactly width x height of the given kind.
constexpr ImageExpect expect_exact(uint8_t kind, int32_t width, int32_t height) {
    return ImageExpect{kind, width, height, width, height};
}

// Loads a member by name, choosing the decoder by the upper-cased name's last
// three characters ("JPG" or "TGA"); any other ending loads nothing. Failures
// set load_failed with a message naming the upper-cased member.
void load_image(const Pack& pack, LoadStatus& status, std::string_view name, Image& out);
// load_image, then checks kind and size; a mismatch sets load_failed with a
// message naming the member, what was expected and what was found.
bool load_image_expect(const Pack& pack, LoadStatus& status, std::string_view name, Image& out,
                       const ImageExpect& expect);

// True when `image` has the kind and size `expect` asks for.
bool image_matches(const Image& image, const ImageExpect& expect);
// "expected a grey image of 320 x 10240, got colour 640 x 480"
std::string describe_mismatch(const Image& image, const ImageExpect& expect);

// Why a picture whose header claims `kind` and width x height must not be
// decoded for `limit`, or empty. Above the limit's maximum sizes it is the text
// a decoded picture of that size would get ("expected a grey image of 480 x
// 480, got grey 640 x 480") and *mismatch is set; above kMaxImagePixels it is
// "picture of W x H is too large: at most 16777216 pixels".
std::string image_size_refusal(const ImageExpect& limit, uint8_t kind, uint64_t width,
                               uint64_t height, bool* mismatch);

// Decoders over an open member (its bytes from the current position, at most
// member.remaining of them); they never read past it and do not close it. A
// picture that does not fit `limit` is refused after its header. On failure
// `error` (if given) receives the reason, without the member name.
// decode_jpeg returns 1 on success and 0 on failure; decode_tga returns 0 on
// success and -1 on failure.
int decode_jpeg(MemberFile& member, const ImageExpect& limit, Image& out, std::string* error);
int decode_tga(MemberFile& member, const ImageExpect& limit, Image& out, std::string* error);
// The same over the member of `size` bytes at `offset` in the file `path`,
// with no limit but kMaxImagePixels.
int decode_jpeg(const std::string& path, int32_t offset, uint32_t size, Image& out,
                std::string* error);
int decode_tga(const std::string& path, int32_t offset, uint32_t size, Image& out,
               std::string* error);

}  // namespace quild
