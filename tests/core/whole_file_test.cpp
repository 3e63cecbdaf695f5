#include "core/whole_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace quild {
namespace {

// Bytes come back exactly, across the reader's chunk boundary and with NULs
// and line ends as they are; a missing file is false and leaves nothing.
TEST(WholeFile, ReadsEveryByteAsItIs) {
    test::ScratchDir dir("quild_whole_file");
    ASSERT_FALSE(dir.path.empty());
    for (size_t size : {size_t(0), size_t(3), size_t(65536), size_t(65536 * 2 + 17)}) {
        std::vector<uint8_t> written(size);
        for (size_t i = 0; i < size; ++i) written[i] = uint8_t(i * 7 + i / 256);
        const std::string path = dir.path + "/bytes_" + std::to_string(size);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (size > 0) {
            ASSERT_EQ(std::fwrite(written.data(), 1, size, f), size);
        }
        std::fclose(f);

        std::vector<uint8_t> bytes = {42};
        ASSERT_TRUE(read_whole_file(path, bytes)) << size;
        EXPECT_EQ(bytes, written) << size;
        std::string text = "old";
        ASSERT_TRUE(read_whole_file(path, text)) << size;
        EXPECT_EQ(text, std::string(written.begin(), written.end())) << size;
    }
    std::string text = "old";
    EXPECT_FALSE(read_whole_file(dir.path + "/missing", text));
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace quild
