// The drawing loops of effects and the shell, compiled for three instruction
// sets and chosen at run time.
//
// A loop written once as an always-inline function (a "rows" function) is
// compiled three times: for the x86-64 baseline, which is the reference, for
// AVX2 and for AVX-512, and run_rows<Rows>(args...) calls the widest copy this
// CPU runs. The compiler vectorises each copy for its registers; a loop of
// integer selects, adds and shifts gives the same result on every copy, so the
// choice changes the speed and never a pixel. A rows function loads every
// value it may need unconditionally and chooses with selects: a load inside a
// branch keeps the narrower copies from vectorising.
//
// Hand-written kernels with intrinsics (the mixer's pixel and blend kernels,
// the effects' kernels) use the same paths: each lists its copies in a
// PathKernels table and calls pick_kernel. Tests lower the limit to run every
// path on the same inputs.
#pragma once

#include <cstdint>

// The x86-64 vector paths exist only where the compiler targets x86-64; on
// any other target (WebAssembly) every loop runs its baseline copy, which the
// compiler vectorises with that target's own SIMD instructions.
#if defined(__x86_64__) || defined(__i386__)
#define QUILD_X86_PATHS 1
#else
#define QUILD_X86_PATHS 0
#endif

// Code generation for the two vector paths. No floating-point contraction
// is enabled, so a float expression would round as on the baseline.
#if QUILD_X86_PATHS
#define QUILD_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define QUILD_TARGET_AVX512                                                        \
    __attribute__((                                                                \
        target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512dq,avx512cd," \
               "avx512vbmi")))
#else
#define QUILD_TARGET_AVX2
#define QUILD_TARGET_AVX512
#endif
// A rows function: always inlined, so that each path compiles its own copy.
#define QUILD_ROWS inline __attribute__((always_inline))

namespace quild {

// The drawing paths, narrowest first.
enum : uint8_t {
    kBlendScalar = 0,
    kBlendAvx2 = 1,    // 32-bit gathers
    kBlendAvx512 = 2,  // byte permutes (AVX-512 VBMI) with the rows held in registers
};

// The widest path this CPU runs: kBlendAvx512 needs AVX-512 F, BW, VL, DQ, CD
// and VBMI; kBlendAvx2 needs AVX2 and BMI2. Found once: the one CPU check of
// every vector kernel (the effects', the mixer's blends and block copies).
uint8_t best_drawing_path();

// The widest path allowed (kBlendAvx512 unless a test lowers it), process-wide.
void set_drawing_path_limit(uint8_t path);

// The path the drawing loops take now: the best one, within the limit.
uint8_t drawing_path();

// A kernel written once per path: the baseline copy, which is the
// reference, and the vector copies, null where the kernel has none. Each
// kernel's table is a constant next to its copies (QUILD_PATH_KERNELS fills
// it, leaving out the vector copies where there are no x86-64 paths), and
// pick_kernel is the one place that turns a path into a copy.
template <typename Fn>
struct PathKernels {
    Fn* baseline = nullptr;
    Fn* avx2 = nullptr;
    Fn* avx512 = nullptr;
};

#if QUILD_X86_PATHS
#define QUILD_PATH_KERNELS(baseline, avx2, avx512) \
    { baseline, avx2, avx512 }
#else
#define QUILD_PATH_KERNELS(baseline, avx2, avx512) \
    { baseline, nullptr, nullptr }
#endif

// The copy for `path`: the widest one the kernel has at or below `path` and
// the widest path this CPU runs.
template <typename Fn>
Fn* pick_kernel(const PathKernels<Fn>& kernels, uint8_t path) {
    if (path > best_drawing_path()) path = best_drawing_path();
    if (path >= kBlendAvx512 && kernels.avx512 != nullptr) return kernels.avx512;
    if (path >= kBlendAvx2 && kernels.avx2 != nullptr) return kernels.avx2;
    return kernels.baseline;
}

// The three copies of a rows function.
template <auto Rows, typename... Args>
QUILD_TARGET_AVX512 void rows_on_avx512(Args... args) {
    Rows(args...);
}

template <auto Rows, typename... Args>
QUILD_TARGET_AVX2 void rows_on_avx2(Args... args) {
    Rows(args...);
}

template <auto Rows, typename... Args>
void rows_on_baseline(Args... args) {
    Rows(args...);
}

template <auto Rows, typename... Args>
inline constexpr PathKernels<void(Args...)> kRowsKernels = {
    rows_on_baseline<Rows, Args...>, rows_on_avx2<Rows, Args...>, rows_on_avx512<Rows, Args...>};

// Runs Rows(args...) compiled for `path`.
template <auto Rows, typename... Args>
void run_rows_on(uint8_t path, Args... args) {
    pick_kernel(kRowsKernels<Rows, Args...>, path)(args...);
}

// Runs Rows(args...) compiled for the current drawing path.
template <auto Rows, typename... Args>
void run_rows(Args... args) {
    run_rows_on<Rows>(drawing_path(), args...);
}

}  // namespace quild
