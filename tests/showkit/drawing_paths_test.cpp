// The default show on each narrower drawing path (the baseline copies of the
// drawing loops, then AVX2) presents every frame of the reference run, which
// took the widest path this CPU has. Every effect's loops and kernels meet
// the show's own pictures, keys and transitions here.
#include <gtest/gtest.h>

#include "core/vector_paths.h"
#include "showkit/reference_run.h"

namespace quild {
namespace {

using testing::reference_run;
using testing::ShowResult;

// Lowers the drawing path for the life of the guard.
struct PathLimit {
    explicit PathLimit(uint8_t path) { set_drawing_path_limit(path); }
    ~PathLimit() { set_drawing_path_limit(kBlendAvx512); }
};

TEST(DrawingPaths, EveryPathPresentsTheReferenceFrames) {
    const testing::ReferenceRun& reference = reference_run();
    ASSERT_EQ(reference.run.status, 0) << "showkit failed or is not built";
    ASSERT_EQ(drawing_path(), best_drawing_path()) << "the reference took a narrower path";
    for (uint8_t path = kBlendScalar; path < best_drawing_path(); ++path) {
        SCOPED_TRACE("drawing path " + std::to_string(path));
        ShowResult run;
        {
            PathLimit limit(path);
            run = testing::run_default_show(reference.dir, ShowOptions{});
        }
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.hashes.size(), reference.run.hashes.size());
        for (size_t i = 0; i < run.hashes.size(); ++i)
            ASSERT_EQ(run.hashes[i], reference.run.hashes[i])
                << "frame " << i << " (show time " << reference.run.show_times[i] << ")";
    }
}

}  // namespace
}  // namespace quild
