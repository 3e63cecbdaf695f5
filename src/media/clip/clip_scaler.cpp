#include "media/clip/clip_scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "core/frame.h"

namespace quild::media {
namespace {

constexpr int64_t kMostWidth = 4 * kFrameWidth;  // fill scales no picture wider than this
constexpr int64_t kMostHeight = 4 * kFrameHeight;

// a / b rounded to the nearest whole number (a, b > 0), kept to [1, most].
int32_t rounded(int64_t a, int64_t b, int64_t most) {
    return int32_t(std::clamp<int64_t>((2 * a + b) / (2 * b), 1, most));
}

void clear_rows(uint32_t* target, int32_t from, int32_t to) {
    if (to > from)
        std::memset(target + size_t(from) * kFrameWidth, 0,
                    size_t(to - from) * kFrameWidth * sizeof(uint32_t));
}

// The fourth byte of a frame's pixel is 0 (libswscale writes its own there).
void clear_fourth_bytes(uint32_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) pixels[i] &= 0x00FFFFFFu;
}

}  // namespace

ClipGeometry clip_geometry(int32_t width, int32_t height, int32_t sar_num, int32_t sar_den,
                           ClipFit fit) {
    ClipGeometry g{kFrameWidth, kFrameHeight, 0, 0};
    if (fit == ClipFit::Stretch || width <= 0 || height <= 0) return g;
    if (sar_num <= 0 || sar_den <= 0) sar_num = sar_den = 1;
    // The picture's shape against 4:3: (width * sar) / height against 640 / 480.
    const int64_t across = int64_t(width) * sar_num;  // its width, in square units
    const int64_t down = int64_t(height) * sar_den;
    const bool wider = across * kFrameHeight >= down * kFrameWidth;
    // Fit meets the frame's edges with the picture's longer side, fill with its shorter.
    const bool fit_whole = fit == ClipFit::Fit;
    if (wider == fit_whole) {
        g.width = kFrameWidth;
        g.height = rounded(kFrameWidth * down, across, fit_whole ? kFrameHeight : kMostHeight);
    } else {
        g.height = kFrameHeight;
        g.width = rounded(kFrameHeight * across, down, fit_whole ? kFrameWidth : kMostWidth);
    }
    // Fit centres the picture inside the frame, fill centres the frame inside the picture.
    g.x = (kFrameWidth - g.width) / 2;
    g.y = (kFrameHeight - g.height) / 2;
    if (fit == ClipFit::Fill) {
        g.x = -((g.width - kFrameWidth) / 2);
        g.y = -((g.height - kFrameHeight) / 2);
    }
    return g;
}

int clip_sws_flags() {
    // Full chroma interpolation: without it libswscale's RGB output takes a
    // shorter way that leaves greys up to two levels dark.
    return SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT | SWS_FULL_CHR_H_INT;
}

const char* clip_sws_flag_names() {
    return "bicubic+accurate_rnd+bitexact+full_chroma_int";
}

ClipScaler::~ClipScaler() {
    sws_freeContext(sws_);
}

bool ClipScaler::draw(const AVFrame& frame, ClipFit fit, uint32_t* target) {
    const auto format = AVPixelFormat(frame.format);
    const ClipGeometry g = clip_geometry(frame.width, frame.height, frame.sample_aspect_ratio.num,
                                         frame.sample_aspect_ratio.den, fit);
    if (frame.width > 0 && frame.height > 0 && sws_isSupportedInput(format))
        sws_ = sws_getCachedContext(sws_, frame.width, frame.height, format, g.width, g.height,
                                    AV_PIX_FMT_BGR0, clip_sws_flags(), nullptr, nullptr, nullptr);
    else
        sws_ = nullptr;
    if (sws_ == nullptr) {
        clear_rows(target, 0, kFrameHeight);
        return false;
    }
    // The colours as ffmpeg's scale filter takes them: the frame's matrix
    // (BT.601 when it names none) and its range when it names one.
    int *in_table = nullptr, *out_table = nullptr;
    int in_full = 0, out_full = 0, brightness = 0, contrast = 0, saturation = 0;
    sws_getColorspaceDetails(sws_, &in_table, &in_full, &out_table, &out_full, &brightness,
                             &contrast, &saturation);
    const int* matrix = sws_getCoefficients(frame.colorspace);
    if (frame.color_range != AVCOL_RANGE_UNSPECIFIED)
        in_full = frame.color_range == AVCOL_RANGE_JPEG;
    sws_setColorspaceDetails(sws_, matrix, in_full, matrix, out_full, brightness, contrast,
                             saturation);

    const bool fill = fit == ClipFit::Fill;
    uint8_t* into = nullptr;
    int stride = 0;
    if (fill) {
        wide_.resize(size_t(g.width) * size_t(g.height));
        into = reinterpret_cast<uint8_t*>(wide_.data());
        stride = g.width * 4;
    } else {
        into = reinterpret_cast<uint8_t*>(target + size_t(g.y) * kFrameWidth + size_t(g.x));
        stride = kFrameWidth * 4;
    }
    uint8_t* const planes[4] = {into, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(sws_, frame.data, frame.linesize, 0, frame.height, planes, strides);

    if (fill) {
        for (int32_t row = 0; row < kFrameHeight; ++row)
            std::memcpy(target + size_t(row) * kFrameWidth,
                        wide_.data() + size_t(row - g.y) * size_t(g.width) + size_t(-g.x),
                        kFrameWidth * sizeof(uint32_t));
    } else {
        clear_rows(target, 0, g.y);
        clear_rows(target, g.y + g.height, kFrameHeight);
        for (int32_t row = g.y; row < g.y + g.height; ++row) {
            uint32_t* line = target + size_t(row) * kFrameWidth;
            std::fill(line, line + g.x, 0u);
            std::fill(line + g.x + g.width, line + kFrameWidth, 0u);
        }
    }
    clear_fourth_bytes(target, kFramePixels);
    return true;
}

}  // namespace quild::media
