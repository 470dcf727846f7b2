// The run without a screen: what it reports on its way.
#include "core/ray_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/bundle_grid.h"
#include "core/data_field.h"
#include "core/run_directory.h"
#include "tests/support/fixed_optics.h"
#include "tests/support/run_parts.h"
#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

// The progress a run reports, ring by ring and once more after the central ray.
struct Progress : RunObserver {
  void ringFinished(int k, int32_t raysDone, int32_t totalRays) override {
    rings.push_back(k);
    done.push_back(raysDone);
    totals.push_back(totalRays);
  }
  void traceFinished(int32_t totalRays) override {
    done.push_back(totalRays);
    totals.push_back(totalRays);
  }
  std::vector<int> rings;
  std::vector<int32_t> done;
  std::vector<int32_t> totals;
};

TEST(RayRun, ProgressIsReportedAfterEveryRingAndTheCentralRay) {
  test::ScratchDirectory dir;
  test::RunParts s;
  s.optics = test::fixedOptics();
  s.run.dataDirectory = dir.path();
  s.grid = makeBundleGrid(5, 10, 64);
  s.options = {9, OutputForm::Points, Dimensioning::Keep};
  DataFields fields(dir.path());
  createRunFields(fields, s.grid, s.run);
  Progress progress;
  computeRun(fields, {s.optics, s.grid, s.options}, s.run, progress);
  fields.files().closeAll();
  EXPECT_EQ(progress.rings, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(progress.done,
            (std::vector<int32_t>{32, 64, 128, 192, 256, 320, 384, 448, 512, 576, 577}));
  EXPECT_EQ(progress.totals, std::vector<int32_t>(11, 577));
}

}  // namespace
}  // namespace pk
