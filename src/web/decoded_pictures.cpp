// Pictures in the web build. A page has no JPEG decoder of ours, so
// `quild --export-web` writes every JPEG member of the show as the picture
// the native decoder made of it: an uncompressed TGA under the same name,
// its rows stored as differences (resources/picture_rows.h). Here a "JPEG"
// member is read as that TGA. The pixels are the native decoder's own, so
// the browser draws exactly the frames the native build draws. A member that
// is still JPEG data is refused with what to do.
#include <cstdio>
#include <vector>

#include "resources/image.h"
#include "resources/picture_rows.h"

namespace quild {
namespace {

// The most a picture's TGA may hold: header, ID field, 3 bytes a pixel.
constexpr uint64_t kMaxPictureBytes = 18 + 255 + kMaxImagePixels * 3;

int refuse(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return 0;
}

}  // namespace

int decode_jpeg(MemberFile& member, const ImageExpect& limit, Image& out, std::string* error) {
    if (member.remaining > kMaxPictureBytes) return refuse(error, "picture member too large");
    std::vector<uint8_t> bytes(member.remaining);
    if (!member_read(member, bytes.data(), bytes.size()))
        return refuse(error, "picture member cut short");
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return refuse(error, "JPEG data: a page reads the pictures quild --export-web decoded");
    std::vector<uint8_t> plain;
    const std::vector<uint8_t>& tga = tga_without_row_differences(bytes, plain) ? plain : bytes;
    MemberFile memory;
    memory.file = fmemopen(const_cast<uint8_t*>(tga.data()), tga.size(), "rb");
    if (memory.file == nullptr) return refuse(error, "out of memory");
    memory.remaining = uint32_t(tga.size());
    const int result = decode_tga(memory, limit, out, error);
    std::fclose(memory.file);
    return result == 0 ? 1 : 0;
}

}  // namespace quild
