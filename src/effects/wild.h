// The wild effect's state block and per-show data, exposed so that tests and
// benchmarks can install fixtures without a data pack. The show reaches the
// effect only through its entry in the effect table.
#pragma once

#include <array>
#include <cstdint>

#include "render3d/mesh.h"
#include "render3d/renderer.h"
#include "resources/image.h"

namespace quild {

// A deck's block.
struct WildState {
    int32_t glitch_ticks = 0;  // ticks of glitch left: 16 after key Q, -1 per tick
    float tick_clock = 0.0f;   // +0.25 per tick
};
static_assert(sizeof(WildState) == 8);

// The per-show data, common to both decks. Pictures 1-4 (colour, at least
// 640 x 480) texture the ids 1-4; picture 5 (colour) and the grey noise
// picture feed the glitch bands; they come from the show's image cache and are
// null when they did not load. Only the mesh's first object is drawn; its
// matrix and records, the camera and the faces' sort keys change as the show
// runs (a snapshot holds them), the renderer is scratch of one render.
struct WildAssets {
    std::array<const Image*, 5> images{};
    const Image* noise = nullptr;
    Mesh mesh;
    Matrix camera{};
    Renderer renderer;
};

}  // namespace quild
