// Table-driven picture loading for the effects.
#include "effect_api/assets.h"

#include "effect_api/image_cache.h"

namespace quild {

bool load_assets(const LoadContext& load, std::span<const Asset> assets) {
    bool all = true;
    for (const Asset& a : assets) {
        *a.slot = request_image(load, a.member, a.expect);
        // The loop goes on after a failure so every bad member is reported; the result is true
        // only if no slot came back null.
        all &= *a.slot != nullptr;
    }
    return all;
}

bool load_own_image(const LoadContext& load, const char* member, Image& image,
                    const ImageExpect& expect) {
    return load_image_expect(load.pack, load.status, member, image, expect);
}

}  // namespace quild
