// The depth order must put equal faces where the engine's frames were made
// with them: as the native C++ library's std::sort does, on every build.
#include "render3d/depth_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quild {
namespace {

TEST(DepthOrder, SortsFarthestFirstAndSettlesTiesAsTheNativeLibrary) {
    // Few distinct depths (many ties), in sizes around the insertion run and
    // far past it, and shapes that drive the partition deep (sorted, reversed,
    // all equal) into the heap sort.
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (size_t count : {0, 1, 2, 5, 16, 17, 33, 100, 257, 1000}) {
        for (int shape = 0; shape < 5; ++shape) {
            std::vector<Face> faces(count);
            for (size_t i = 0; i < count; ++i) {
                const float random = float(next() % 7);
                faces[i].depth = shape == 0   ? random
                                 : shape == 1 ? float(i)
                                 : shape == 2 ? -float(i)
                                 : shape == 3 ? 1.0f
                                              : float(i % 3) + (next() % 2 ? 0.5f : 0.0f);
            }
            std::vector<Face*> ours, library;
            for (Face& f : faces) ours.push_back(&f);
            library = ours;
            order_far_to_near(ours.data(), ours.size());
            EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end(), [](const Face* p, const Face* q) {
                return p->depth > q->depth;
            }));
#if defined(__GLIBCXX__)
            std::sort(library.begin(), library.end(),
                      [](const Face* p, const Face* q) { return p->depth > q->depth; });
            EXPECT_EQ(ours, library) << count << " faces, shape " << shape;
#endif
        }
    }
}

}  // namespace
}  // namespace quild
