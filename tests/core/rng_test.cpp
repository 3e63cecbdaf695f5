/*
 * Pins the generator's output: a default-constructed Rng gives 41, 18467 and 6334 first, and
 * 100000 draws all stay within 0 to 32767.
 */
#include "core/rng.h"

#include <gtest/gtest.h>

namespace quild {

TEST(Rng, FirstDrawsFromSeedOne) {
    Rng rng;
    EXPECT_EQ(rng_next(rng), 41);
    EXPECT_EQ(rng_next(rng), 18467);
    EXPECT_EQ(rng_next(rng), 6334);
}

TEST(Rng, StaysWithinFifteenBits) {
    Rng rng;
    for (int i = 0; i < 100000; ++i) {
        int32_t v = rng_next(rng);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

}  // namespace quild
