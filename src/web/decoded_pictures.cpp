// Pictures in the web build. A page has no JPEG decoder of ours, so
// `quild --export-web` writes every JPEG member of the show as the picture
// the native decoder made of it, an uncompressed TGA under the same name;
// here a "JPEG" member is read as that TGA. The pixels are the native
// decoder's own, so the browser draws exactly the frames the native build
// draws. A member that is still JPEG data is refused with what to do.
#include <cstdio>

#include "resources/image.h"

namespace quild {

int decode_jpeg(MemberFile& member, const ImageExpect& limit, Image& out, std::string* error) {
    if (member.remaining >= 2) {
        const long start = std::ftell(member.file);
        unsigned char head[2] = {};
        const bool read = std::fread(head, 1, 2, member.file) == 2;
        std::fseek(member.file, start, SEEK_SET);
        if (read && head[0] == 0xFF && head[1] == 0xD8) {
            if (error != nullptr)
                *error = "JPEG data: a page reads the pictures quild --export-web decoded";
            return 0;
        }
    }
    return decode_tga(member, limit, out, error) == 0 ? 1 : 0;
}

}  // namespace quild
