// The pictures an effect takes from the show's image cache when it loads.
//
// An effect lists its pictures in a table of assets: the member name, the slot
// in its per-show data that receives the picture, and the kind and size its
// renders rely on. Loading goes through the whole table even after a failure,
// so every bad member is reported; a slot whose picture failed stays null.
#pragma once

#include <span>

#include "effect_api/effect.h"
#include "resources/image.h"

namespace quild {

struct Asset {
    const char* member;
    const Image** slot;
    ImageExpect expect;
};

// Takes every asset's picture from the cache; true when all of them fit.
bool load_assets(const LoadContext& load, std::span<const Asset> assets);

// Reads `member` from the pack into `image`, an effect's own copy that it may
// change (not shared through the cache); false and reported when it does not fit.
bool load_own_image(const LoadContext& load, const char* member, Image& image,
                    const ImageExpect& expect);

}  // namespace quild
