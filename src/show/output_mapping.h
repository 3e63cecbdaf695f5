// Mapping mode's moves on an outputs file: the points an output has, the
// point nearest a place, and a move that keeps the output usable. A fitted
// output (no corners or mesh in its file) takes its fitted corners as its
// own when one of them first moves.
#pragma once

#include <array>
#include <cstdint>

#include "output/output_spec.h"

namespace quild {

// The output's corners as drawn on a picture of width x height: its own, or
// the fitted ones (meaningless for a mesh).
std::array<output::Point, 4> output_corners(const output::OutputSpec& outspec, int32_t width,
                                            int32_t height);

// Point `index` of the output (a corner, or a mesh point row by row).
output::Point output_point(const output::OutputSpec& outspec, int32_t index, int32_t width,
                           int32_t height);

// The output's point nearest (x, y), if within `reach` pixels; -1 otherwise.
int32_t nearest_point(const output::OutputSpec& outspec, int32_t width, int32_t height, double x,
                      double y, double reach);

// Moves point `index` to `to`. False, with nothing changed, when that would
// fold or twist a corner pin or a mesh cell, or the index is out of range.
bool move_point(output::OutputSpec& outspec, int32_t index, output::Point to, int32_t width,
                int32_t height);

}  // namespace quild
