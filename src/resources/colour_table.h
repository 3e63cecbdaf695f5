// The colour table read by the blending transitions: 128 rows of 256 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/load_status.h"

namespace quild {

struct Pack;

// Loads "coltab.dat" into `table`; a member shorter than 32,768 bytes is a
// load failure and leaves `table` empty.
void load_colour_table(const Pack& pack, LoadStatus& status, std::vector<uint8_t>& table);

// True when `table` holds 128 rows of 256 that are exactly
// T[k][v] = floor(v * k / 127), the table the blends can compute.
bool is_ramp_colour_table(const std::vector<uint8_t>& table);

}  // namespace quild
