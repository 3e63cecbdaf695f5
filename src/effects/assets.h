// The images an effect loads from the data pack at start-up, and the record
// every effect hands back to the deck model.
//
// An effect lists its images in a table of assets: the member name, the image
// it fills and the kind and size its renders rely on. Loading goes through the
// whole table even after a failure, so every bad member is reported.
#pragma once

#include <cstdint>
#include <span>

#include "mixer/effect.h"
#include "resources/image.h"

namespace quild {

struct Engine;

struct Asset {
    const char* member;
    Image* image;
    ImageExpect expect;
};

// Loads one asset with its check; false (and the failure reported in the
// engine's load status) when the member is missing, undecodable or mis-shaped.
bool load_asset(Engine& engine, const Asset& asset);
// Loads every asset in order; true when all of them loaded with their shape.
bool load_assets(Engine& engine, std::span<const Asset> assets);
// True when every asset's image has the shape its entry asks for.
bool assets_ready(std::span<const Asset> assets);

// Writes the address and size of an effect's live state block into the record,
// as every call must.
template <typename State>
void report_state(CallRecord& rec, State& live) {
    rec.state = &live;
    rec.state_size = int32_t(sizeof live);
}

}  // namespace quild
