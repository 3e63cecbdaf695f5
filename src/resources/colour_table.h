// The colour table read by the blending transitions: 128 rows of 256 bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace quild {

struct LoadStatus;
struct MixerContext;
struct Pack;

// Loads "coltab.dat"; a member shorter than 32,768 bytes is a load failure.
// Notes whether the table is the ramp (see note_colour_table).
void load_colour_table(const Pack& pack, LoadStatus& status, MixerContext& mixer);

// True when `table` holds 128 rows of 256 that are exactly
// T[k][v] = floor(v * k / 127), the table the blends can compute.
bool is_ramp_colour_table(const std::vector<uint8_t>& table);

// Sets `colour_table_ramp` from the table now in `mixer` (after any change
// to the table).
void note_colour_table(MixerContext& mixer);

}  // namespace quild
