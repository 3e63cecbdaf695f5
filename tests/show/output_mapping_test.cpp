// Mapping mode's moves: a point is picked by the nearest within reach, a
// fitted output takes its fitted corners when one moves, and a move that
// would fold the corners or a mesh cell is refused with nothing changed.
#include "show/output_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/outputs_file.h"

namespace quild {
namespace {

output::OutputSpec read_one(const std::string& text) {
    output::OutputsFile file;
    std::vector<std::string> problems;
    EXPECT_TRUE(output::read_outputs(text, "room", file, problems));
    return file.outputs.empty() ? output::OutputSpec{} : file.outputs[0];
}

TEST(OutputMapping, PicksTheNearestPointWithinReach) {
    const output::OutputSpec outspec =
        read_one("output a\n  display 0 window 800x600\n  corners 0 0  800 0  800 600  0 600\n");
    EXPECT_EQ(nearest_point(outspec, 800, 600, 790, 12, 48), 1);
    EXPECT_EQ(nearest_point(outspec, 800, 600, 30, 570, 48), 3);
    EXPECT_EQ(nearest_point(outspec, 800, 600, 400, 300, 48), -1);  // nothing within reach
}

TEST(OutputMapping, AFittedOutputTakesItsFittedCornersWhenOneMoves) {
    // A 640 x 480 region fitted on 800 x 600: the whole picture.
    output::OutputSpec outspec = read_one("output a\n  display 0 window 800x600\n");
    ASSERT_EQ(outspec.warp, output::Warp::Fit);
    ASSERT_TRUE(move_point(outspec, 2, {780, 590}, 800, 600));
    EXPECT_EQ(outspec.warp, output::Warp::Corners);
    EXPECT_EQ(outspec.corners[0], (output::Point{0, 0}));
    EXPECT_EQ(outspec.corners[1], (output::Point{800, 0}));
    EXPECT_EQ(outspec.corners[2], (output::Point{780, 590}));
    EXPECT_EQ(outspec.corners[3], (output::Point{0, 600}));
}

TEST(OutputMapping, AMoveThatFoldsIsRefusedAndChangesNothing) {
    struct Case {
        const char* file;
        int32_t point;
        output::Point to;
    };
    const Case cases[] = {
        // The top left corner past the bottom right: the pin twists.
        {"output a\n  display 0 window 800x600\n  corners 0 0  800 0  800 600  0 600\n",
         0,
         {900, 700}},
        // A fitted output: refused before its corners become its own.
        {"output a\n  display 0 window 800x600\n", 0, {900, 700}},
        // The mesh's middle point over its right neighbour: a cell folds.
        {"output a\n  display 0 window 800x600\n  mesh 3 2\n    0 0  400 0  800 0\n"
         "    0 600  400 600  800 600\n",
         1,
         {850, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const output::OutputSpec before = read_one(c.file);
        output::OutputSpec outspec = before;
        EXPECT_FALSE(move_point(outspec, c.point, c.to, 800, 600));
        EXPECT_EQ(outspec.warp, before.warp);
        EXPECT_EQ(outspec.corners, before.corners);
        EXPECT_EQ(outspec.mesh, before.mesh);
    }
    output::OutputSpec outspec = read_one(cases[0].file);
    EXPECT_FALSE(move_point(outspec, 4, {1, 1}, 800, 600));  // no fifth corner
}

}  // namespace
}  // namespace quild
