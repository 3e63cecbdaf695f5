// The colour table read by the blending transitions: 128 rows of 256 bytes.
#pragma once

namespace quild {

struct Engine;

// Loads "coltab.dat"; a member shorter than 32,768 bytes is a load failure.
void load_colour_table(Engine& engine);

}  // namespace quild
