/*
 * Serves a member's picture from the show's cache, reading it from the pack only on a first
 * request and recording each reported failure so that later requests return null without naming it
 * again.
 */
#include "effect_api/image_cache.h"

#include <utility>

#include "effect_api/effect.h"
#include "resources/pack.h"

namespace quild {

const Image* request_image(const LoadContext& load, std::string_view member,
                           const ImageExpect& need) {
    ImageCache& cache = load.images;
    std::string key = pack_lookup_name(member);
    const auto it = cache.pictures.find(key);
    if (it != cache.pictures.end() && image_matches(it->second, need)) return &it->second;
    // Reached when nothing is cached or the cached picture fails this check; a member already
    // named stays silent.
    if (cache.named.contains(key)) return nullptr;
    if (it != cache.pictures.end()) {
        set_load_failed(load.status, std::string(load.effect) + " reads " + key + ": " +
                                         describe_mismatch(it->second, need));
        cache.named.insert(std::move(key));
        return nullptr;
    }
    Image image;
    if (load_image_expect(load.pack, load.status, key, image, need))
        return &cache.pictures.emplace(std::move(key), std::move(image)).first->second;
    // A whole picture that failed this check stays, for requests it may suit.
    if (image_matches(image, ImageExpect{})) cache.pictures.emplace(key, std::move(image));
    cache.named.insert(std::move(key));
    return nullptr;
}

}  // namespace quild
