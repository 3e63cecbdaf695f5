// Loads the optional fader maps and gives the map transition safe access to them.
#include "resources/fader_maps.h"

#include <cstdio>
#include <string>

#include "core/frame.h"
#include "resources/pack.h"

namespace quild {
namespace {

const uint8_t kZeroMap[kFramePixels] = {};

bool map_usable(const Image& map) {
    return map.kind == kImageGrey && map.width == kFrameWidth && map.height == kFrameHeight &&
           map.grey.size() >= kFramePixels;
}

}  // namespace

void load_fader_maps(const Pack& pack, LoadStatus& status, FaderMaps& maps) {
    for (int32_t n = 0; n < kFaderMapCount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "quild\\map\\%02d.jpg", int(n));
        Image& slot = maps[size_t(n)];
        slot = Image{};
        if (pack_find(pack, name) < 0) continue;
        // The map is read with a stride of 640: exactly 640 x 480, so a larger
        // picture is refused at its header.
        const ImageExpect expect = expect_exact(kImageGrey, kFrameWidth, kFrameHeight);
        if (!load_image_expect(pack, status, name, slot, expect)) slot = Image{};
    }
}

int32_t fader_map_slot(int32_t n) {
    return ((n % kFaderMapCount) + kFaderMapCount) % kFaderMapCount;
}

const uint8_t* fader_map_pixels(const FaderMaps& maps, int32_t slot) {
    const Image& map = maps[size_t(fader_map_slot(slot))];
    return map_usable(map) ? map.grey.data() : kZeroMap;
}

uint8_t* fader_map_pixels_mut(FaderMaps& maps, int32_t slot) {
    Image& map = maps[size_t(fader_map_slot(slot))];
    return map_usable(map) ? map.grey.data() : nullptr;
}

}  // namespace quild
