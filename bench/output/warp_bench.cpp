// Drawing one output's picture per frame: the warp and the soft edges, at
// 1280 x 720, 1920 x 1080 and 3840 x 2160, nearest and bilinear, on each
// vector path ("/path:0" baseline, 1 AVX2, 2 AVX-512).
//
// The output is a projector's: a keystoned corner pin of a region of 352 x
// 480 (the left of two overlapped projectors) with a soft right edge of 64
// picture pixels and a black lift, so every pixel is sampled, weighed and
// the lift applied where it belongs. Bilinear sampling reads a padded copy
// of the picture, made once per frame for all the outputs that sample it
// that way: that copy is timed here too (BM_PadPicture). The goal is at most
// 4 ms per 1920 x 1080 output on one core. Building the map (at set-up, and
// when a point moves in mapping mode) is timed as BM_BuildMap.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/frame.h"
#include "core/vector_paths.h"
#include "output/output_map.h"
#include "output/warp.h"

namespace quild::output {
namespace {

struct Size {
    int32_t width, height;
};
constexpr Size kSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};

OutputSpec projector(Size size, Sampling sampling) {
    OutputSpec outspec;
    outspec.region = {0, 0, 352, 480};
    outspec.warp = Warp::Corners;
    const double w = size.width, h = size.height;
    outspec.corners = {Point{w * 0.006, h * 0.007}, Point{w * 0.99, 0}, Point{w, h},
                       Point{0, h * 0.983}};
    outspec.blend[kRight] = {64, 2.2f};
    outspec.black = 10;
    outspec.sampling = sampling;
    return outspec;
}

std::vector<uint32_t> picture() {
    std::vector<uint32_t> pixels(kFramePixels);
    uint32_t x = 1;
    for (uint32_t& p : pixels) p = (x = x * 1664525u + 1013904223u) >> 8;
    return pixels;
}

void BM_Warp(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    const auto sampling = state.range(1) == 0 ? Sampling::Nearest : Sampling::Bilinear;
    const auto path = uint8_t(state.range(2));
    if (path > best_drawing_path()) {
        state.SkipWithError("this CPU has not got the path");
        return;
    }
    OutputMap map;
    build_map(projector(size, sampling), size.width, size.height, map);
    const std::vector<uint32_t> show = picture();
    std::vector<uint32_t> padded(kPaddedPixels);
    pad_picture({show.data(), kFrameWidth}, padded.data());
    const SourcePicture source = sampling == Sampling::Bilinear
                                     ? SourcePicture{padded.data(), kPaddedPitch}
                                     : SourcePicture{show.data(), kFrameWidth};
    std::vector<uint32_t> out(size_t(size.width) * size_t(size.height));
    for (auto _ : state) {
        draw_output_on(path, map, source, out.data(), size.width);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height) +
                   (sampling == Sampling::Bilinear ? " bilinear" : " nearest"));
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(out.size()) * double(state.iterations()),
                           benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_Warp)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {kBlendScalar, kBlendAvx2, kBlendAvx512}})
    ->ArgNames({"size", "bilinear", "path"})
    ->Unit(benchmark::kMillisecond);

void BM_PadPicture(benchmark::State& state) {
    const std::vector<uint32_t> show = picture();
    std::vector<uint32_t> padded(kPaddedPixels);
    for (auto _ : state) {
        pad_picture({show.data(), kFrameWidth}, padded.data());
        benchmark::DoNotOptimize(padded.data());
    }
}
BENCHMARK(BM_PadPicture)->Unit(benchmark::kMicrosecond);

void BM_BuildMap(benchmark::State& state) {
    const Size size = kSizes[state.range(0)];
    const OutputSpec outspec = projector(size, Sampling::Bilinear);
    OutputMap map;
    for (auto _ : state) {
        build_map(outspec, size.width, size.height, map);
        benchmark::DoNotOptimize(map.entries.data());
    }
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
}
BENCHMARK(BM_BuildMap)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quild::output
