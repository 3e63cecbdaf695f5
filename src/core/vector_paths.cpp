/*
 * Finds the widest drawing path once per process from the CPU's features and caps it by a
 * process-wide limit that tests can lower; drawing_path takes the smaller of the two on each call,
 * so a new limit holds from the next draw.
 */
#include "core/vector_paths.h"

#include <algorithm>
#include <atomic>

namespace quild {
namespace {

uint8_t detect_drawing_path() {
#if !QUILD_X86_PATHS
    return kBlendScalar;  // the baseline loops, vectorised for the target by the compiler
#else
    __builtin_cpu_init();
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                        __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vbmi");
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    // AVX-512 is taken only when the AVX2 checks pass too, since its copies are also built for
    // AVX2 and BMI2.
    if (avx512 && avx2) return kBlendAvx512;
    if (avx2) return kBlendAvx2;
    return kBlendScalar;
#endif
}

std::atomic<uint8_t> path_limit{kBlendAvx512};

}  // namespace

uint8_t best_drawing_path() {
    static const uint8_t path = detect_drawing_path();
    return path;
}

void set_drawing_path_limit(uint8_t path) {
    path_limit.store(path, std::memory_order_relaxed);
}

uint8_t drawing_path() {
    return std::min(best_drawing_path(), path_limit.load(std::memory_order_relaxed));
}

}  // namespace quild
