/*
 * Checks the PNG sink end to end. It should keep only every Kth frame number, store each surface
 * depth as a picture that decodes back to the fixture's colour pattern, and return false when it
 * cannot write. Files are read back through libpng's simplified API.
 */
#include "media/png_frames.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/surface_fixture.h"

namespace quild::media {
namespace {

using test::test_surface;

// Returns empty when the file can't be opened, isn't 640 by 480, or fails to decode, so the
// caller's size check catches all three cases.
std::vector<uint8_t> read_png_rgb(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Asking for PNG_FORMAT_RGB makes libpng convert whatever the sink stored into three bytes a
    // pixel before the compare.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (image.width != 640 || image.height != 480 ||
        !png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        return {};
    }
    return rgb;
}

TEST(PngSink, WritesEveryKthFrameDecodedToRgbFromEachDepth) {
    auto dir = std::filesystem::temp_directory_path() / ("quild_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // With K = 2, frame numbers 0, 2 and 4 below must be written, and 1, 3 and 5 must not.
    auto sink = make_png_sink(dir.string(), 2);
    const int32_t modes[3] = {0, 1, 2};
    const int32_t pitches[3] = {2560, 2048, 1300};
    for (int32_t mode : modes) {
        std::vector<uint8_t> s = test_surface(mode, pitches[mode]);
        ASSERT_TRUE(sink->frame(s.data(), pitches[mode], mode, uint64_t(mode) * 2));
        ASSERT_TRUE(sink->frame(s.data(), pitches[mode], mode, uint64_t(mode) * 2 + 1));
        char name[32];
        // For example, mode 2 writes frame 4 as frame_000004.png.
        std::snprintf(name, sizeof name, "frame_%06d.png", mode * 2);
        std::vector<uint8_t> rgb = read_png_rgb((dir / name).string());
        ASSERT_EQ(rgb.size(), 640u * 480u * 3u) << name;
        const uint8_t expect[5][3] = {
            {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {16, 8, 16}};
        for (std::size_t i : {0u, 1u, 2u, 3u, 4u, 640u * 479u + 639u}) {
            // The expected colour cycles with x + y. The last pixel has x 639 and y 479, so 1118 %
            // 5 = 3, which is white.
            const uint8_t* c = expect[(i % 640 + i / 640) % 5];
            EXPECT_EQ(rgb[i * 3], c[0]) << "mode " << mode << " pixel " << i;
            EXPECT_EQ(rgb[i * 3 + 1], c[1]) << "mode " << mode << " pixel " << i;
            EXPECT_EQ(rgb[i * 3 + 2], c[2]) << "mode " << mode << " pixel " << i;
        }
        std::snprintf(name, sizeof name, "frame_%06d.png", mode * 2 + 1);
        EXPECT_FALSE(std::filesystem::exists(dir / name));
    }
    std::filesystem::remove_all(dir);
}

TEST(PngSink, AnUnwritableDirectoryFailsTheFrame) {
    // The directory's parents don't exist, so the write can only fail, and frame must report that
    // as false.
    auto sink = make_png_sink("/nonexistent/quild/frames");
    std::vector<uint8_t> s = test_surface(0, 2560);
    EXPECT_FALSE(sink->frame(s.data(), 2560, 0, 0));
}

}  // namespace
}  // namespace quild::media
