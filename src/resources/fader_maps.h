// The fader maps: twenty grey 640 x 480 threshold images used by the map
// transition, loaded from the optional pack members quild\map\00.jpg to 19.jpg.
//
// A slot whose member is absent stays empty and reads as all zeros. Slot
// numbers from the score are brought into 0-19 by fader_map_slot before use.
#pragma once

#include <array>
#include <cstdint>

#include "core/load_status.h"
#include "resources/image.h"

namespace quild {

struct Pack;

inline constexpr int kFaderMapCount = 20;
using FaderMaps = std::array<Image, kFaderMapCount>;

// Loads every present map member; a member that is not a grey 640 x 480 image
// is a load failure (and leaves its slot empty).
void load_fader_maps(const Pack& pack, LoadStatus& status, FaderMaps& maps);

// ((n % 20) + 20) % 20: any integer to a slot index 0-19.
int32_t fader_map_slot(int32_t n);

// The 307,200 bytes of the map in `slot` (0-19), or a shared block of zeros
// when the slot is empty.
const uint8_t* fader_map_pixels(const FaderMaps& maps, int32_t slot);
uint8_t* fader_map_pixels_mut(FaderMaps& maps, int32_t slot);  // null when empty

}  // namespace quild
