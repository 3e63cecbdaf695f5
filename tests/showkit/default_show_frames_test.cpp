// Every presented frame of the default show, pinned.
//
// The showkit writes the same pack bytes on every run and the headless
// platform runs on a virtual clock, so the whole show renders to the same
// frames on every run and machine. A change to any effect, transition, the
// mixer, the score reader or the clock that alters a frame of a plain run
// shows up here; the checkpoint table says from which second on it differs.
#include <gtest/gtest.h>

#include <algorithm>

#include "showkit/reference_run.h"

namespace quild {
namespace {

uint64_t fnv1a(const uint64_t* values, size_t count) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 8; ++b) h = (h ^ ((values[i] >> (8 * b)) & 0xFF)) * 0x100000001b3ull;
    return h;
}

TEST(DefaultShowFrames, EveryFrameAtFiftyFramesPerSecond) {
    const testing::ReferenceRun& reference = testing::reference_run();
    ASSERT_FALSE(reference.dir.empty());
    ASSERT_EQ(reference.run.status, 0) << "showkit failed or is not built";

    const std::vector<uint64_t>& hashes = reference.run.hashes;
    ASSERT_EQ(hashes.size(), 9402u);
    // Hash of each run of 1,000 frames (20 s of show), then of all of them.
    const uint64_t kBlocks[] = {
        0xfde9c0f21805a5a0ull, 0x60b1b3a384ec4d0bull, 0xeec52135d2c7ccb1ull, 0x881a09b97584dab8ull,
        0xeaaf7bace198e57dull, 0xe54f5ac0d0598b67ull, 0x03190f0ef85bab2cull, 0x97bbc31e9fbd9411ull,
        0xdc7fa7c0c200e4ccull, 0x7359c7cb6f7d8974ull,
    };
    for (size_t block = 0; block * 1000 < hashes.size(); ++block) {
        const size_t count = std::min<size_t>(1000, hashes.size() - block * 1000);
        const uint64_t h = fnv1a(hashes.data() + block * 1000, count);
        EXPECT_EQ(h, kBlocks[block]) << "frames " << block * 1000 << ".." << block * 1000 + count
                                     << " (show seconds " << block * 20 << ".." << block * 20 + 20
                                     << ") differ";
    }
}

}  // namespace
}  // namespace quild
