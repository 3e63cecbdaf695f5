// The output an option names, read from a file on disk, and the size its
// picture has away from a monitor: each refusal says what to do.
#include "output/named_output.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace quild::output {
namespace {

TEST(NamedOutput, GivesTheNamedOutputsOwnSizeOrSaysWhatToDo) {
    struct Case {
        const char* file;  // null: no file at all
        const char* name;
        int32_t width, height;  // 0: refused
        const char* problem;    // a part of the refusal
    };
    const Case cases[] = {
        {"output side\n  display 0 window 800x600\n", "side", 800, 600, ""},
        // Full screen at a size of its own: drawn at that size, whatever the monitor.
        {"output wall\n  display 1 fullscreen 1920x1080\noutput side\n  display 0 window 320x240\n",
         "wall", 1920, 1080, ""},
        {"output wall\n  display 1 fullscreen\n", "wall", 0, 0,
         "--output wall: it is full screen on a monitor of its own size; give the size "
         "(display 1 fullscreen 1920x1080)"},
        {"output a\n  display 0 window 320x240\noutput b\n", "c", 0, 0,
         "--output c: ROOM has no output of that name (it has a, b)"},
        {"output a\n  region 0 0 700 480\n", "a", 0, 0, "ROOM:2: "},
        {nullptr, "a", 0, 0, "ROOM: cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "(no file)");
        test::ScratchDir dir{"quild_named_output"};
        const std::string path = dir.path + "/room.outputs";
        if (c.file != nullptr) std::ofstream(path) << c.file;
        int32_t width = -1, height = -1;
        std::vector<std::string> problems;
        const bool found = named_output_size(path, "--output", c.name, width, height, problems);
        EXPECT_EQ(found, c.width > 0);
        if (c.width > 0) {
            EXPECT_TRUE(problems.empty());
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        std::string want = c.problem;
        if (const size_t at = want.find("ROOM"); at != std::string::npos) want.replace(at, 4, path);
        EXPECT_NE(problems[0].find(want), std::string::npos) << problems[0];
    }
}

}  // namespace
}  // namespace quild::output
