// The image loader: member lookup, decoder choice and the kind/size check that
// effects rely on before they index image pixels without bounds checks.
#include "resources/image.h"

#include <string>

namespace quild {
namespace {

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
            return "unloaded";
    }
}

// One dimension of an expectation: "640", "at least 256", "at most 480", "256 to 480".
std::string bound_text(int32_t lo, int32_t hi) {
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
        if (w.rfind(p, 0) == 0 && h.rfind(p, 0) == 0) return w + " x " + h.substr(p.size());
    }
    return w + " x " + h;
}

// Loads the member; false when a failure was reported.
bool load_member(const Pack& pack, LoadStatus& status, const std::string& member, Image& out) {
    if (pack_find(pack, member) < 0) {
        pack_member_offset(pack, member, status);                    // reports the missing member
        set_load_failed(status, "member " + member + " not found");  // kept only if first
        return false;  // never decode from a meaningless position
    }
    const int32_t offset = pack_member_offset(pack, member, status);
    const uint32_t size = pack_member_size(pack, member, status);
    if (member.size() < 3) return true;
    const std::string_view ext = std::string_view(member).substr(member.size() - 3);

    std::string error;
    bool ok = true;
    if (ext == "TGA") ok = decode_tga(pack.path, offset, size, out, &error) == 0;
    if (ext == "JPG") ok = decode_jpeg(pack.path, offset, size, out, &error) == 1;
    if (!ok) set_load_failed(status, member + ": " + error);
    return ok;
}

}  // namespace

void load_image(const Pack& pack, LoadStatus& status, std::string_view name, Image& out) {
    load_member(pack, status, upper_case(name), out);
}

bool image_matches(const Image& image, const ImageExpect& e) {
    if (e.kind != 0 && image.kind != e.kind) return false;
    if (image.kind != kImageGrey && image.kind != kImageColour) return false;
    if (image.width < e.min_width || image.height < e.min_height) return false;
    if (image.width < 1 || image.height < 1) return false;
    if (e.max_width > 0 && image.width > e.max_width) return false;
    if (e.max_height > 0 && image.height > e.max_height) return false;
    const size_t pixels = size_t(image.width) * size_t(image.height);
    return image.kind == kImageGrey ? image.grey.size() == pixels : image.colour.size() == pixels;
}

std::string describe_mismatch(const Image& image, const ImageExpect& e) {
    std::string wanted = e.kind == kImageGrey     ? "a grey image"
                         : e.kind == kImageColour ? "a colour image"
                                                  : "an image";
    const std::string size = size_text(e);
    if (size != "any x any") wanted += " of " + size;
    return "expected " + wanted + ", got " + kind_name(image.kind) + " " +
           std::to_string(image.width) + " x " + std::to_string(image.height);
}

bool load_image_expect(const Pack& pack, LoadStatus& status, std::string_view name, Image& out,
                       const ImageExpect& expect) {
    const std::string member = upper_case(name);
    if (!load_member(pack, status, member, out)) return false;
    if (image_matches(out, expect)) return true;
    set_load_failed(status, member + ": " + describe_mismatch(out, expect));
    return false;
}

}  // namespace quild
