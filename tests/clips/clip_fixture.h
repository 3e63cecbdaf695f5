// The test clips (tests/support/make_clips.sh, made once per build into
// build/PRESET/test_clip_files/) and how to read a grey clip's frame number from
// a pixel: frame N has luma 16 + step x N, which the BT.601 conversion makes
// the grey (16 + step x N - 16) x 255 / 219.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/frame.h"
#include "media/clip/clip_media.h"
#include "media/clip/clip_player.h"

namespace quild::test {

inline std::string clip_path(const std::string& name) {
    return std::string(QUILD_BINARY_DIR) + "/test_clip_files/" + name;
}

inline media::ClipProbe probe_fixture(const std::string& name) {
    return media::probe_clip(media::ClipBytes{clip_path(name), 0, 0, nullptr}, "clip." + name);
}

// The grey clip's frame a pixel shows, or -1 when the pixel is no grey level
// of one (more than `slack` from every level).
inline int64_t grey_frame(uint32_t pixel, int32_t step, int32_t slack = 3) {
    const int32_t b = int32_t(pixel & 0xFF), g = int32_t((pixel >> 8) & 0xFF),
                  r = int32_t((pixel >> 16) & 0xFF);
    if (std::abs(r - g) > slack || std::abs(b - g) > slack) return -1;
    const double luma_steps = double(g) * 219.0 / 255.0 / step;
    const auto n = int64_t(std::lround(luma_steps));
    const double expected = double(n) * step * 255.0 / 219.0;
    return std::abs(expected - g) <= slack ? n : -1;
}

// Draws frame `index` of `media` with `player` (waiting as long as it takes).
inline std::vector<uint32_t> draw_frame(media::ClipPlayer& player, int64_t index,
                                        ClipFit fit = ClipFit::Fit, int64_t next = -1) {
    std::vector<uint32_t> frame(kFramePixels, 0xDEADBEEF);
    media::ClipWant want;
    want.frame = index;
    want.fit = fit;
    if (next >= 0) {
        want.ahead[0] = next;
        want.ahead_count = 1;
    }
    player.draw(want, 0, frame.data());
    return frame;
}

inline uint32_t centre(const std::vector<uint32_t>& frame) {
    return frame[size_t(kFrameHeight / 2) * kFrameWidth + kFrameWidth / 2];
}

}  // namespace quild::test
