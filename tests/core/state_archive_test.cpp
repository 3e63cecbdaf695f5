// The state archive: what one visit saves, the same visit restores; bytes
// that are no value of the piece read fail the restore.
#include "core/state_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quild {
namespace {

TEST(StateArchive, BoolsSaveAsOneByteAndRestore) {
    for (const bool b : {false, true}) {
        std::vector<uint8_t> bytes;
        StateArchive saving(bytes);
        bool value = b;
        saving.value(value);
        ASSERT_EQ(bytes, std::vector<uint8_t>{uint8_t(b)});
        bool restored = !b;
        StateArchive restoring(bytes.data(), bytes.size());
        restoring.value(restored);
        EXPECT_TRUE(restoring.complete());
        EXPECT_EQ(restored, b);
    }
}

// A restored bool holding any other byte would be undefined to read.
TEST(StateArchive, ByteThatIsNoBoolFailsTheRestore) {
    for (const uint8_t byte : {2, 47, 0x80, 0xFF}) {
        SCOPED_TRACE(int(byte));
        bool restored = true;
        StateArchive restoring(&byte, 1);
        restoring.value(restored);
        EXPECT_FALSE(restoring.ok());
        EXPECT_TRUE(restored);  // left as it was
    }
}

}  // namespace
}  // namespace quild
