// Table-driven image loading for the effects.
#include "effects/assets.h"

#include "show/engine.h"

namespace quild {

bool load_asset(Engine& engine, const Asset& asset) {
    return load_image_expect(engine.pack, engine.status, asset.member, *asset.image, asset.expect);
}

bool load_assets(Engine& engine, std::span<const Asset> assets) {
    bool all = true;
    // &= rather than && keeps loading after a failure, so every bad member is reported.
    for (const Asset& a : assets) all &= load_asset(engine, a);
    return all;
}

bool assets_ready(std::span<const Asset> assets) {
    // Reads nothing from the pack; an empty table is ready.
    for (const Asset& a : assets)
        if (!image_matches(*a.image, a.expect)) return false;
    return true;
}

}  // namespace quild
