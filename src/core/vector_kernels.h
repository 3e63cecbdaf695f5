// What a file of hand-written vector kernels includes first: the paths and
// their dispatch (vector_paths.h) and, where there are x86-64 paths, the
// intrinsics.
//
// GCC's AVX-512 intrinsics start some results from a deliberately undefined
// register, which it then reports as maybe uninitialised when they are
// inlined into a kernel. That warning is off from here to the end of the
// including file, so include this only from a .cpp of kernels.
#pragma once

#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "core/vector_paths.h"

#if QUILD_X86_PATHS
#include <immintrin.h>
#endif
