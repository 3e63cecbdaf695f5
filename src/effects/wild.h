// The wild effect's shared assets and live state block, exposed so that tests
// and benchmarks can install fixtures without a data pack. The engine reaches
// the effect only through effect_quild_wild (effects/effects.h).
#pragma once

#include <array>
#include <cstdint>

#include "render3d/mesh.h"
#include "resources/image.h"

namespace quild {

// Per-deck state, saved and restored by the deck model.
struct WildState {
    int32_t glitch_ticks = 0;  // ticks of glitch left: 16 after key Q, -1 per tick
    float tick_clock = 0.0f;   // +0.25 per tick
};
static_assert(sizeof(WildState) == 8);

// Loaded by message 0 and shared by both decks. Images 1-4 (colour, at least
// 640 x 480) texture the ids 1-4; image 5 (colour) and the grey noise image
// feed the glitch bands; only the mesh's first object is drawn.
struct WildAssets {
    std::array<Image, 5> images;
    Image noise;
    Mesh mesh;
    Matrix camera{};
};

WildAssets& wild_assets();

}  // namespace quild
