// The image loader: member lookup, decoder choice and the kind/size check that
// effects rely on before they index image pixels without bounds checks.
#include "resources/image.h"

#include <cstdio>
#include <string>

namespace quild {
namespace {

// Only ASCII letters change; every other byte is kept.
std::string upper_case(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

const char* kind_name(uint8_t kind) {
    switch (kind) {
        case kImageGrey:
            return "grey";
        case kImageColour:
            return "colour";
        default:
            // Kind 0, which colour-mapped TGA images keep, also reads as "unloaded".
            return "unloaded";
    }
}

// One dimension of an expectation: "640", "at least 256", "at most 480", "256 to 480".
std::string bound_text(int32_t lo, int32_t hi) {
    // A maximum of 0 means no upper bound and a minimum of 0 or 1 no lower bound: (0, 0) gives
    // "any", (256, 0) "at least 256", (640, 640) "640", (0, 480) "at most 480" and (256, 480) "256
    // to 480".
    if (hi == 0) return lo > 1 ? "at least " + std::to_string(lo) : "any";
    if (lo == hi) return std::to_string(hi);
    if (lo <= 1) return "at most " + std::to_string(hi);
    return std::to_string(lo) + " to " + std::to_string(hi);
}

std::string size_text(const ImageExpect& e) {
    const std::string w = bound_text(e.min_width, e.max_width);
    const std::string h = bound_text(e.min_height, e.max_height);
    // "at least 320 x 200" rather than "at least 320 x at least 200".
    for (const char* lead : {"at least ", "at most "}) {
        const std::string p(lead);
        // The lead is dropped from the height only when both dimensions share it; mixed forms such
        // as "640 x at most 480" stay whole.
        if (w.rfind(p, 0) == 0 && h.rfind(p, 0) == 0) return w + " x " + h.substr(p.size());
    }
    return w + " x " + h;
}

// Loads the member within `limit`; false when a failure was reported.
bool load_member(const Pack& pack, LoadStatus& status, const std::string& member, Image& out,
                 const ImageExpect& limit) {
    MemberFile file;
    if (!pack_open_member(pack, member, status, file)) return false;
    // The extension comes from the already upper-cased name, so "logo.jpg" selects the JPEG
    // decoder; a name shorter than three characters matches neither.
    const std::string_view ext =
        member.size() < 3 ? std::string_view() : std::string_view(member).substr(member.size() - 3);
    std::string error;
    bool ok = true;
    // The decoders signal success differently, 0 for TGA and 1 for JPEG; any other extension
    // leaves ok true with nothing decoded.
    if (ext == "TGA") ok = decode_tga(file, limit, out, &error) == 0;
    if (ext == "JPG") ok = decode_jpeg(file, limit, out, &error) == 1;
    // The member is closed before any failure is recorded, whichever decoder ran.
    member_close(file);
    if (!ok) set_load_failed(status, member + ": " + error);
    return ok;
}

// Opens `size` bytes at `offset` of `path` as a member.
bool open_span(const std::string& path, int32_t offset, uint32_t size, MemberFile& out,
               std::string* error) {
    // out is reset first, so a failed open leaves an empty member.
    out = MemberFile{};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    if (offset < 0 || std::fseek(f, offset, SEEK_SET) != 0) {
        std::fclose(f);
        if (error) *error = "cannot seek to the member";
        return false;
    }
    out.file = f;
    // remaining bounds what the decoders may read, so they stop at the end of the span.
    out.remaining = size;
    return true;
}

}  // namespace

void load_image(const Pack& pack, LoadStatus& status, std::string_view name, Image& out) {
    // An empty expectation bounds the picture only by kMaxImagePixels.
    load_member(pack, status, upper_case(name), out, ImageExpect{});
}

std::string image_size_refusal(const ImageExpect& limit, uint8_t kind, uint64_t width,
                               uint64_t height, bool* mismatch) {
    *mismatch = false;
    const bool wide = limit.max_width > 0 && width > uint64_t(limit.max_width);
    const bool tall = limit.max_height > 0 && height > uint64_t(limit.max_height);
    if (wide || tall) {
        *mismatch = true;
        Image claimed;
        claimed.kind = kind;
        claimed.width = int32_t(width);
        claimed.height = int32_t(height);
        return describe_mismatch(claimed, limit);
    }
    // A picture exactly at the cap passes: 4096 x 4096 is 16777216 pixels, while 4096 x 4097 is
    // refused.
    if (width * height > kMaxImagePixels)
        return "picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " is too large: at most " + std::to_string(kMaxImagePixels) + " pixels";
    return {};
}

int decode_jpeg(const std::string& path, int32_t offset, uint32_t size, Image& out,
                std::string* error) {
    MemberFile member;
    // A failed open returns each decoder's own failure code: 0 here, -1 for TGA.
    if (!open_span(path, offset, size, member, error)) return 0;
    const int result = decode_jpeg(member, ImageExpect{}, out, error);
    member_close(member);
    return result;
}

int decode_tga(const std::string& path, int32_t offset, uint32_t size, Image& out,
               std::string* error) {
    MemberFile member;
    if (!open_span(path, offset, size, member, error)) return -1;
    const int result = decode_tga(member, ImageExpect{}, out, error);
    member_close(member);
    return result;
}

bool image_matches(const Image& image, const ImageExpect& e) {
    if (e.kind != 0 && image.kind != e.kind) return false;
    // Even an expectation of kind 0 accepts only grey or colour, never the colour-mapped kind 0.
    if (image.kind != kImageGrey && image.kind != kImageColour) return false;
    if (image.width < e.min_width || image.height < e.min_height) return false;
    // A minimum of 0 still demands at least one pixel in each direction.
    if (image.width < 1 || image.height < 1) return false;
    if (e.max_width > 0 && image.width > e.max_width) return false;
    if (e.max_height > 0 && image.height > e.max_height) return false;
    const size_t pixels = size_t(image.width) * size_t(image.height);
    // The pixel vector must hold exactly width x height entries, which is what lets effects index
    // it unchecked.
    return image.kind == kImageGrey ? image.grey.size() == pixels : image.colour.size() == pixels;
}

std::string describe_mismatch(const Image& image, const ImageExpect& e) {
    std::string wanted = e.kind == kImageGrey     ? "a grey image"
                         : e.kind == kImageColour ? "a colour image"
                                                  : "an image";
    const std::string size = size_text(e);
    // "any x any" is the text for an expectation with no size, so nothing is added.
    if (size != "any x any") wanted += " of " + size;
    return "expected " + wanted + ", got " + kind_name(image.kind) + " " +
           std::to_string(image.width) + " x " + std::to_string(image.height);
}

bool load_image_expect(const Pack& pack, LoadStatus& status, std::string_view name, Image& out,
                       const ImageExpect& expect) {
    const std::string member = upper_case(name);
    // The decoder gets the expectation so it can refuse oversized pictures after the header; the
    // kind and the minimum sizes can only be checked once the picture is decoded.
    if (!load_member(pack, status, member, out, expect)) return false;
    if (image_matches(out, expect)) return true;
    set_load_failed(status, member + ": " + describe_mismatch(out, expect));
    return false;
}

}  // namespace quild
