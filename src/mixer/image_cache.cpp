#include "mixer/image_cache.h"

#include <utility>

#include "mixer/effect.h"
#include "resources/pack.h"

namespace quild {

const Image* request_image(const LoadContext& load, std::string_view member,
                           const ImageExpect& need) {
    std::string key = pack_lookup_name(member);
    auto& pictures = load.images.pictures;
    if (auto it = pictures.find(key); it != pictures.end()) {
        const Image& image = it->second;
        if (image_matches(image, need)) return &image;
        set_load_failed(load.status, std::string(load.effect) + " reads " + key + ": " +
                                         describe_mismatch(image, need));
        return nullptr;
    }
    Image image;
    const bool fits = load_image_expect(load.pack, load.status, key, image, need);
    // A whole picture that failed this check stays, for requests it may suit;
    // anything less is read again by the next request.
    if (!fits && !image_matches(image, ImageExpect{})) return nullptr;
    const Image& kept = pictures.emplace(std::move(key), std::move(image)).first->second;
    return fits ? &kept : nullptr;
}

}  // namespace quild
