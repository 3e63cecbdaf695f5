// Writing moved points back into an outputs file's text.
//
// Only the lines that hold the output's points change: its corners line (one
// is added at the end of its block when it had none), or the point lines of
// its mesh, written one mesh row a line. Every other line, comments
// included, stays as it was; a corners line keeps its comment.
#pragma once

#include <string>
#include <string_view>

#include "output/output_spec.h"

namespace quild::output {

// `text` with the points of `outspec` (read from it, then moved) in place.
std::string with_points(std::string_view text, const OutputSpec& outspec);

// A coordinate as the file writes it: whole numbers without a point, others
// with two decimals at most.
std::string coordinate_text(double value);

}  // namespace quild::output
