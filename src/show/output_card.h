// The grid test card of an output (--output-test NAME): a 640 x 480
// picture drawn in place of the show's and warped like it, so that the
// output's corners, mesh and soft edges can be lined up on the wall.
//
// A grid every 40 picture pixels (brighter every 160) over dark grey; the
// output's region framed in yellow with its diagonals and the largest circle
// it holds (a circle that is not round on the wall shows a wrong shape),
// the corners numbered 1 to 4 clockwise from the top left, and the output's
// name and region in the middle.
#pragma once

#include <cstdint>

#include "output/output_spec.h"

namespace quild {

// Draws the card of `outspec` into `pixels` (640 x 480).
void draw_test_card(const output::OutputSpec& outspec, uint32_t* pixels);

}  // namespace quild
