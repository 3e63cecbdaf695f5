// Far-to-near ordering of faces, with one answer on every build.
//
// Faces that share their farthest corner have equal depths, and the order in
// which such faces are drawn decides the pixels on their common edge. A
// library's std::sort leaves that order to its own algorithm, and the C++
// libraries of the native and the browser builds differ. This sort is an
// introsort whose every choice is fixed here: the median of the second, the
// middle and the last element moved to the front as the pivot, an unguarded
// two-sided partition, recursion into the right part, heap sort once
// 2 * floor(log2 n) levels are used up, and insertion sort over runs of at
// most 16. Those are the choices of the library the engine's frames were made
// and checked with, so they keep their order of equal faces.
#pragma once

#include <cstddef>

#include "render3d/mesh.h"

namespace quild {

// Sorts faces[0..count) so that greater depths come first.
void order_far_to_near(Face** faces, std::size_t count);

}  // namespace quild
