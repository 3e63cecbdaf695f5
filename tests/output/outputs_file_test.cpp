// Reading outputs files, refusing bad ones line by line, and writing moved
// points back without disturbing the rest of the file.
#include "output/outputs_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/outputs_text.h"

namespace quild::output {
namespace {

const char kRoom[] =
    "# two projectors and the operator\n"
    "output projector-left\n"
    "  display 1 fullscreen 1920x1080\n"
    "  region 0 0 352 480\n"
    "  corners 12 8  1900 0  1920 1080  0 1062   # measured on site\n"
    "  blend right 64 gamma 2.2\n"
    "  black 12\n"
    "  sampling bilinear\n"
    "  overlay off\n"
    "\n"
    "output projector-right\n"
    "  display 2 fullscreen\n"
    "  region 288 0 352 480\n"
    "  mesh 3 2\n"
    "    0 0     960 0     1920 0\n"
    "    0 1080  960 1080  1920.5 1080\n"
    "  blend left 64\n"
    "output operator\n"
    "  display 0 window 960x720\n"
    "  overlay on\n";

// Reads the text as "room.txt" into a throwaway OutputsFile and checks that read_outputs returns
// true exactly when it reported no problem, so every refusal case tests that contract too.
std::vector<std::string> problems_of(const std::string& text) {
    OutputsFile file;
    std::vector<std::string> problems;
    const bool read = read_outputs(text, "room.txt", file, problems);
    EXPECT_EQ(read, problems.empty());
    return problems;
}

TEST(OutputsFile, ReadsEveryKindOfSetting) {
    OutputsFile file;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_outputs(kRoom, "room.txt", file, problems)) << problems.front();
    ASSERT_EQ(file.outputs.size(), 3u);
    const OutputSpec& left = file.outputs[0];
    EXPECT_EQ(left.name, "projector-left");
    EXPECT_EQ(left.line, 2);
    EXPECT_EQ(left.display, 1);
    EXPECT_TRUE(left.fullscreen);
    EXPECT_EQ(left.width, 1920);
    EXPECT_EQ(left.height, 1080);
    EXPECT_EQ(left.region, (Region{0, 0, 352, 480}));
    // A corners line on its own switches the warp to Corners; corners[1] is the second pair on the
    // line.
    EXPECT_EQ(left.warp, Warp::Corners);
    EXPECT_EQ(left.corners[1], (Point{1900, 0}));
    EXPECT_EQ(left.corners[3], (Point{0, 1062}));
    EXPECT_EQ(left.corners_line, 5);
    EXPECT_FLOAT_EQ(left.blend[kRight].width, 64);
    EXPECT_FLOAT_EQ(left.blend[kRight].gamma, 2.2f);
    EXPECT_EQ(left.blend[kLeft].width, 0);
    EXPECT_EQ(left.black, 12);
    EXPECT_EQ(left.sampling, Sampling::Bilinear);
    EXPECT_FALSE(left.overlay);

    const OutputSpec& right = file.outputs[1];
    EXPECT_EQ(right.width, 0);  // the monitor's own size
    EXPECT_EQ(right.warp, Warp::Mesh);
    EXPECT_EQ(right.mesh_columns, 3);
    EXPECT_EQ(right.mesh_rows, 2);
    ASSERT_EQ(right.mesh.size(), 6u);
    EXPECT_EQ(right.mesh[5], (Point{1920.5, 1080}));
    EXPECT_EQ(right.mesh_line, 14);
    EXPECT_EQ(right.mesh_last_line, 16);
    // This blend line gives no gamma, so 2.2 is the value read_outputs fills in.
    EXPECT_FLOAT_EQ(right.blend[kLeft].gamma, 2.2f);

    const OutputSpec& operator_view = file.outputs[2];
    EXPECT_FALSE(operator_view.fullscreen);
    EXPECT_EQ(operator_view.width, 960);
    // With neither corners nor a mesh the output is Fit, and with no region line its region stays
    // Region{}.
    EXPECT_EQ(operator_view.warp, Warp::Fit);
    EXPECT_EQ(operator_view.region, Region{});
    EXPECT_EQ(operator_view.sampling, Sampling::Nearest);
    EXPECT_TRUE(operator_view.overlay);
    EXPECT_EQ(find_output(file, "operator"), 2);
    EXPECT_EQ(find_output(file, "nobody"), -1);
}

TEST(OutputsFile, RefusesEachBadLineWithItsNumberAndReason) {
    struct Bad {
        const char* text;
        const char* problem;  // the first problem reported
    };
    // Worked cases: in mesh 2 2 the points 0 0, 10 0, 10 10, 0 10 are taken in row order, so the
    // second row runs from x 10 back to 0 and the one cell is twisted. Too few points are reported
    // on the mesh line with the count, and a surplus on the line holding it. The soft edges, 60 +
    // 60 against a region 100 wide, are reported on the output's own line. Two outputs without
    // display lines both take monitor 0 full screen.
    const Bad cases[] = {
        {"", "room.txt:1: no output"},
        {"region 0 0 10 10\n", "room.txt:1: region comes before the first output line"},
        {"output a b\n", "room.txt:1: write output NAME"},
        {"output a/b\n", "room.txt:1: write output NAME"},
        {"output a\noutput a\n", "room.txt:2: output a is named twice (first on line 1)"},
        {"output a\n  size 3\n", "room.txt:2: unknown setting \"size\""},
        {"output a\n  display 1\n", "room.txt:2: write display N window WxH"},
        {"output a\n  display 0 window 8x8\n", "room.txt:2: the size 8x8 is not WxH"},
        {"output a\n  region 600 0 100 480\n", "room.txt:2: the region reaches past the 640 x 480"},
        {"output a\n  region 0 0 0 480\n", "room.txt:2: write region X Y WIDTH HEIGHT"},
        {"output a\n  corners 0 0 1 0 1 1\n", "room.txt:2: corners takes 8 numbers"},
        {"output a\n  corners 0 0 100 0 0 100 100 100\n",
         "room.txt:2: the corners must go round a convex shape clockwise"},
        {"output a\n  corners 0 0 0 100 100 100 100 0\n",
         "room.txt:2: the corners must go round a convex shape clockwise"},
        {"output a\n  corners 0 0 1e9 0 1 1 0 1\n", "room.txt:2: corner 2 is not two numbers"},
        {"output a\n  mesh 1 4\n", "room.txt:2: write mesh COLUMNS ROWS"},
        {"output a\n  mesh 2 2\n  0 0 10 0\n  overlay on\n",
         "room.txt:2: mesh 2 2 needs 4 points; 2 given"},
        {"output a\n  mesh 2 2\n  0 0 10 0 10 10 0 10 5 5\n", "room.txt:3: more mesh points"},
        {"output a\n  mesh 2 2\n  0 0 10 0 10 10 0 10\n",
         "room.txt:2: mesh cell at column 1, row 1 is folded or twisted"},
        {"output a\n  0 0\n", "room.txt:2: numbers without a mesh line"},
        {"output a\n  corners 0 0 9 0 9 9 0 9\n  mesh 2 2\n",
         "room.txt:3: output a has corners and a mesh"},
        {"output a\n  region 0 0 10 10\n  region 0 0 20 20\n",
         "room.txt:3: region is given twice for output a (first on line 2)"},
        {"output a\n  blend middle 10\n", "room.txt:2: write blend left|right|top|bottom"},
        {"output a\n  blend left 10\n  blend left 12\n", "room.txt:3: blend left is given twice"},
        {"output a\n  blend top 10 gamma 9\n",
         "room.txt:2: a soft edge needs a width above 0 and a gamma of 0.5 to 5"},
        {"output a\n  region 0 0 100 100\n  blend left 60\n  blend right 60\n",
         "room.txt:1: output a: its soft edges are wider or higher together than its region"},
        {"output a\n  black 200\n", "room.txt:2: write black LEVEL"},
        {"output a\n  sampling smooth\n",
         "room.txt:2: write sampling nearest or sampling bilinear"},
        {"output a\n  overlay yes\n", "room.txt:2: write overlay on or overlay off"},
        {"output a\noutput b\n", "room.txt:2: monitor 0 is already full screen for output a"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> problems = problems_of(c.text);
        ASSERT_FALSE(problems.empty());
        // rfind from position 0 only matches at the first character, so this is a prefix test.
        EXPECT_EQ(problems.front().rfind(c.problem, 0), 0u) << problems.front();
    }
}

TEST(OutputsFile, ReportsEveryProblemOfAFileAtOnce) {
    const std::vector<std::string> problems =
        problems_of("output a\n  black 300\n  sampling fast\noutput b\n  region 0 0 641 1\n");
    ASSERT_EQ(problems.size(), 4u);  // and the two full screens on monitor 0
    EXPECT_EQ(problems[0].rfind("room.txt:2:", 0), 0u);
    EXPECT_EQ(problems[1].rfind("room.txt:3:", 0), 0u);
    EXPECT_EQ(problems[2].rfind("room.txt:5:", 0), 0u);
    EXPECT_EQ(problems[3].rfind("room.txt:4:", 0), 0u);
}

// with_points takes the file text and one edited OutputSpec and rewrites only that output's point
// lines; each edit starts from a fresh read of the latest text.
TEST(OutputsFile, MovedPointsAreWrittenBackAndReadAgain) {
    OutputsFile file;
    std::vector<std::string> problems;
    ASSERT_TRUE(read_outputs(kRoom, "room.txt", file, problems));

    // A corner, keeping the line's comment.
    OutputSpec left = file.outputs[0];
    // Moving the third corner rewrites the whole corners line with two spaces between pairs, and
    // the trailing comment is kept with two spaces before it where the source had three.
    left.corners[2] = {1915.25, 1079};
    std::string text = with_points(kRoom, left);
    EXPECT_NE(text.find("  corners 12 8  1900 0  1915.25 1079  0 1062  # measured on site\n"),
              std::string::npos)
        << text;

    // A mesh point, one mesh row a line.
    OutputsFile again;
    ASSERT_TRUE(read_outputs(text, "room.txt", again, problems));
    OutputSpec right = again.outputs[1];
    right.mesh[4] = {950, 1070.5};
    text = with_points(text, right);

    // A fitted output that was given corners gets a corners line at the end of its block.
    ASSERT_TRUE(read_outputs(text, "room.txt", again, problems));
    OutputSpec view = again.outputs[2];
    // The operator had no corners line, so one is added after its last line, "overlay on";
    // identity_corners(960, 720) gives 0 0, 960 0, 960 720, 0 720, and only the first is moved, to
    // -3 2.
    view.warp = Warp::Corners;
    view.corners = identity_corners(960, 720);
    view.corners[0] = {-3, 2};
    text = with_points(text, view);

    ASSERT_TRUE(read_outputs(text, "room.txt", again, problems)) << problems.front() << "\n"
                                                                 << text;
    EXPECT_EQ(again.outputs[0].corners, left.corners);
    EXPECT_EQ(again.outputs[1].mesh, right.mesh);
    EXPECT_EQ(again.outputs[2].warp, Warp::Corners);
    EXPECT_EQ(again.outputs[2].corners, view.corners);
    EXPECT_NE(text.find("    0 1080  950 1070.5  1920.5 1080\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  overlay on\n  corners -3 2  960 0  960 720  0 720\n"), std::string::npos)
        << text;
    // The rest is as it was.
    EXPECT_EQ(text.rfind("# two projectors and the operator\noutput projector-left\n", 0), 0u);
    EXPECT_NE(text.find("  blend left 64\noutput operator\n"), std::string::npos);
}

// Whole numbers get no point, -0.001 comes out as "0" with no minus sign, and -7.996 becomes "-8"
// while 1915.25 keeps both decimals.
TEST(OutputsFile, CoordinatesAreWrittenShort) {
    EXPECT_EQ(coordinate_text(12), "12");
    EXPECT_EQ(coordinate_text(-0.001), "0");
    EXPECT_EQ(coordinate_text(1915.25), "1915.25");
    EXPECT_EQ(coordinate_text(3.1), "3.1");
    EXPECT_EQ(coordinate_text(-7.996), "-8");
}

}  // namespace
}  // namespace quild::output
