// A video clip's bytes, as quild opens and plays them: the reader indexes the
// clip (or a picture sequence of it), then a player draws a few frames, in
// order and in jumps, in each fit. ffmpeg's own decoders are fuzzed by
// ffmpeg; this fuzzes quild's use of them: the I/O over a clip's bytes, the
// index, the keyframe each frame is decoded from, the jumps and the scaler.
//
// The input is a 4-byte header and the clip's bytes:
//   byte 0     bit 0 set: a picture sequence of two copies of the bytes;
//              bits 1-2: the fit (0 fit, 1 fill, 2 and 3 stretch)
//   bytes 1-3  frames to draw, in 255ths of the clip's frames
//
// What the reader promises is checked: a clip it opens has frames with
// ascending times, each frame's keyframe at or before it, a positive length
// and frame length, a size; the frame at a moment is the last one at or
// before it; every draw gives a frame (headless draws wait).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "media/clip/clip_media.h"
#include "media/clip/clip_player.h"

namespace {

// A broken promise names itself before the input fails.
#define CHECK(condition)                                                 \
    do {                                                                 \
        if (!(condition)) {                                              \
            std::fprintf(stderr, "fuzz_clip: failed: %s\n", #condition); \
            __builtin_trap();                                            \
        }                                                                \
    } while (0)

constexpr size_t kHeader = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quild;
    if (size < kHeader) return 0;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data + kHeader, data + size);
    const bool sequence = (data[0] & 1) != 0;
    const auto fit = ClipFit(std::min((data[0] >> 1) & 3, 2));
    media::ClipBytes clip;
    clip.memory = bytes;
    const media::ClipProbe probe =
        sequence ? media::probe_sequence({clip, clip}, "clip.fuzz") : media::probe_clip(clip);
    if (!probe.media) {
        CHECK(!probe.reason.empty());
        return 0;
    }
    const media::ClipSummary& s = probe.summary;
    const media::ClipMedia& m = *probe.media;
    CHECK(s.frames > 0 && s.length_us > 0 && s.frame_us > 0);
    CHECK(s.width > 0 && s.height > 0);
    CHECK(s.longest_gop >= 1 && s.longest_gop <= s.frames);
    int64_t before = -1;
    for (int64_t k = 0; k < s.frames; ++k) {
        const int64_t t = media::clip_frame_time(m, k, 25.0);
        // Two frames within one microsecond: the later one is shown then.
        CHECK(t >= before && t >= 0);
        const int64_t at = media::clip_frame_at(m, t, 25.0);
        CHECK(at >= k && media::clip_frame_time(m, at, 25.0) == t);
        before = t;
    }
    CHECK(media::clip_frame_at(m, -1, 25.0) == 0);
    CHECK(media::clip_frame_at(m, INT64_MAX / 4, 25.0) == s.frames - 1);

    media::ClipPlayer player;
    player.play(probe.media);
    std::vector<uint32_t> target(640 * 480);
    for (size_t i = 1; i < kHeader; ++i) {
        media::ClipWant want;
        want.frame = int64_t(data[i]) * (s.frames - 1) / 255;
        want.fit = fit;
        want.ahead[0] = std::min(want.frame + 1, s.frames - 1);
        want.ahead_count = 1;
        CHECK(player.draw(want, 0, target.data()) == media::ClipShown::Frame);
    }
    return 0;
}
