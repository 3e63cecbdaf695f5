// STUB: replaced by the image loader.
#include "resources/image.h"

namespace quild {
void load_image(const Pack&, LoadStatus& s, std::string_view, Image&) {
    set_load_failed(s, "image loader not built");
}
bool load_image_expect(const Pack& p, LoadStatus& s, std::string_view n, Image& o,
                       const ImageExpect&) {
    load_image(p, s, n, o);
    return false;
}
}  // namespace quild
