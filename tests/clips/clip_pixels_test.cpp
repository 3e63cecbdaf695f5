// A clip's frame is ffmpeg's own decode and scale of it, pixel for pixel:
// `ffmpeg -flags +bitexact -vf scale=W:H:flags=<quild's flags>` in BGR0, for
// each fit, on pictures of other shapes, matrices, ranges and formats.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "clips/clip_fixture.h"
#include "media/clip/clip_scaler.h"

namespace quild {
namespace {

struct GeometryCase {
    int32_t width, height, sar_num, sar_den;
    ClipFit fit;
    media::ClipGeometry expected;
};

TEST(ClipGeometry, EachFitPlacesThePictureByItsShape) {
    const GeometryCase cases[] = {
        {320, 180, 1, 1, ClipFit::Fit, {640, 360, 0, 60}},
        {320, 180, 1, 1, ClipFit::Fill, {853, 480, -106, 0}},
        {320, 180, 1, 1, ClipFit::Stretch, {640, 480, 0, 0}},
        {180, 320, 1, 1, ClipFit::Fit, {270, 480, 185, 0}},
        {180, 320, 1, 1, ClipFit::Fill, {640, 1138, 0, -329}},
        {200, 150, 0, 1, ClipFit::Fit, {640, 480, 0, 0}},    // no aspect: square pixels
        {352, 288, 12, 11, ClipFit::Fit, {640, 480, 0, 0}},  // 4:3 on wide pixels
        {352, 288, 12, 11, ClipFit::Fill, {640, 480, 0, 0}},
        {4000, 10, 1, 1, ClipFit::Fill, {2560, 480, -960, 0}},  // no wider than 4 frames
    };
    for (const GeometryCase& c : cases) {
        const media::ClipGeometry g =
            media::clip_geometry(c.width, c.height, c.sar_num, c.sar_den, c.fit);
        EXPECT_EQ(g.width, c.expected.width) << c.width << "x" << c.height << " " << int(c.fit);
        EXPECT_EQ(g.height, c.expected.height) << c.width << "x" << c.height << " " << int(c.fit);
        EXPECT_EQ(g.x, c.expected.x) << c.width << "x" << c.height << " " << int(c.fit);
        EXPECT_EQ(g.y, c.expected.y) << c.width << "x" << c.height << " " << int(c.fit);
    }
}

// ffmpeg's picture of frame `index` of `file` scaled to width x height, as
// BGR0 words with the fourth byte cleared.
std::vector<uint32_t> ffmpeg_frame(const std::string& file, int64_t index, int32_t width,
                                   int32_t height) {
    const std::string command =
        "ffmpeg -nostdin -v error -flags +bitexact -i '" + file + "' -vf 'select=eq(n\\," +
        std::to_string(index) + "),scale=" + std::to_string(width) + ":" + std::to_string(height) +
        ":flags=" + media::clip_sws_flag_names() + ",format=bgr0' -frames:v 1 -f rawvideo -";
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    const size_t got = std::fread(pixels.data(), 4, pixels.size(), pipe);
    pclose(pipe);
    if (got != pixels.size()) return {};
    for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
    return pixels;
}

struct PixelCase {
    const char* file;
    bool picture;  // a picture sequence of one
    int64_t frame;
};

TEST(ClipPixels, AFrameIsFfmpegsOwnDecodeAndScaleOfIt) {
    const PixelCase cases[] = {
        {"ts_wide.mp4", false, 3},  // 16:9, BT.601 named by nothing
        {"ts_709.mp4", false, 3},   // tagged BT.709
        {"ts_full.avi", false, 3},  // MJPEG, full range
        {"ts_sar.mkv", false, 3},   // wide pixels
        {"ts_tall.mp4", false, 3},  // 4:4:4, taller than wide
        {"ts_rgb_0000.png", true, 0},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = test::clip_path(c.file);
        const media::ClipProbe probe = c.picture ? media::probe_sequence({{path, 0, 0, nullptr}})
                                                 : test::probe_fixture(c.file);
        ASSERT_TRUE(probe.media) << probe.reason;
        media::ClipPlayer player;
        player.play(probe.media);
        for (ClipFit fit : {ClipFit::Fit, ClipFit::Fill, ClipFit::Stretch}) {
            SCOPED_TRACE(int(fit));
            const std::vector<uint32_t> ours = test::draw_frame(player, c.frame, fit);
            // The sample aspect ratio the container gives; the frames carry the same.
            int32_t sar_num = c.picture ? 1 : 0, sar_den = 1;
            if (std::string(c.file) == "ts_sar.mkv") sar_num = 12, sar_den = 11;
            const media::ClipGeometry g = media::clip_geometry(
                probe.summary.width, probe.summary.height, sar_num, sar_den, fit);
            const std::vector<uint32_t> theirs = ffmpeg_frame(path, c.frame, g.width, g.height);
            ASSERT_FALSE(theirs.empty()) << "ffmpeg gave no frame";
            int64_t differ = 0;
            for (int32_t y = 0; y < kFrameHeight; ++y) {
                for (int32_t x = 0; x < kFrameWidth; ++x) {
                    const int32_t sx = x - g.x, sy = y - g.y;
                    const bool inside = sx >= 0 && sy >= 0 && sx < g.width && sy < g.height;
                    const uint32_t want =
                        inside ? theirs[size_t(sy) * size_t(g.width) + size_t(sx)] : 0u;
                    differ += ours[size_t(y) * kFrameWidth + size_t(x)] != want;
                }
            }
            EXPECT_EQ(differ, 0) << "pixels that differ from ffmpeg's";
        }
    }
}

}  // namespace
}  // namespace quild
