// The frame count of an offline render: a whole show, and a section that
// starts on the show's frame grid.
#include <gtest/gtest.h>

#include "render/video_sink.h"

namespace quild {
namespace {

TEST(Render, FrameCountRunsToTheFirstFrameAtOrPastTheEnd) {
    const struct {
        int32_t start, end, fps;
        uint64_t frames;
    } cases[] = {
        {0, 1000, 50, 51},     // 0, 20, ..., 1000
        {2000, 4000, 25, 51},  // 2,000 ms of 40 ms frames, both ends included
        {0, 1010, 50, 52},     // the frame at 1,020 is the one that ends it
        {0, 100, 30, 4},       // 0, 33, 66, 100
        {0, 101, 30, 5},       // ... 133
        {5000, 5000, 50, 1},   // ends on its first frame
        {6000, 5000, 50, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timeline_frames(c.start, c.end, c.fps), c.frames)
            << c.start << ".." << c.end << " at " << c.fps;
    }
}

TEST(Render, SectionFrameCountFollowsTheShowsFrameGrid) {
    const struct {
        int32_t start, first, end, fps;
        uint64_t frames;
    } cases[] = {
        {0, 0, 1000, 50, 51},    // from the beginning: as timeline_frames
        {0, 500, 1000, 50, 26},  // 500, 520, ..., 1000
        {0, 33, 100, 30, 3},     // 33, 66, 100 on the grid 0, 33, 66, 100
        {2000, 2040, 4000, 25, 50},
        {0, 1000, 1000, 50, 1},  // a section that starts on the end frame
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frames_from(c.start, c.first, c.end, c.fps), c.frames)
            << c.first << ".." << c.end << " at " << c.fps;
    }
}

}  // namespace
}  // namespace quild
