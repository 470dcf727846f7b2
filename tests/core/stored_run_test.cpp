// A stored run read back whole: the rays as the run wrote them, its grid, and the refusal of a
// paramet.dat that no ray computation writes.
#include "core/stored_run.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/bundle_trace.h"
#include "core/data_field.h"
#include "core/fixed_data.h"
#include "core/ray_run.h"
#include "core/run_parameters.h"
#include "core/trace_plan.h"
#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

// The stored run and the trace it is compared with must use the same mirror, so both take it from
// here.
constexpr int16_t kMirror = 9;

// Runs the fixed data on R, N, M into the directory; returns the traced rays.
TracedBundle writeRun(const std::string& directory, float radius, int16_t rings, int16_t outer,
                      const OpticsDataSet& optics = fixedData()) {
  const BundleGrid grid = makeBundleGrid(radius, rings, outer);
  RunOptions options;
  options.reflectingSurface = kMirror;
  options.dimensioning = Dimensioning::Resize;
  DataFields fields(directory);
  RunState run;
  run.dataDirectory = directory;
  RunObserver quiet;
  createRunFields(fields, grid, run);
  computeRun(fields, {optics, grid, options}, run, quiet);
  // Closed before the caller opens the same files through another DataFields.
  fields.files().closeAll();
  // The rays are traced a second time in memory, from the same optics, mirror and grid. The result
  // owes nothing to the files and can serve as the reference for what is read back.
  return traceBundle(loadTracePlan(optics, kMirror), grid);
}

std::optional<StoredRays> readBack(const std::string& directory) {
  DataFields fields(directory);
  RunState run;
  run.dataDirectory = directory;
  std::optional<StoredRays> rays = readStoredRays(fields, run);
  fields.files().closeAll();
  return rays;
}

// Compares bytes rather than values, so 0 and -0 differ and a NaN equals its own copy.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(StoredRun, ReadsTheRaysAsTheRunWroteThem) {
  test::ScratchDirectory dir;
  OpticsDataSet optics = fixedData();
  optics.fh[7] = squaredHalfDiameter(1);  // rays lost on the way back
  const TracedBundle traced = writeRun(dir.path(), 5, 20, 256, optics);
  const std::optional<StoredRays> stored = readBack(dir.path());
  ASSERT_TRUE(stored);
  EXPECT_TRUE(sameBits(stored->x, traced.x));
  EXPECT_TRUE(sameBits(stored->y, traced.y));
  EXPECT_TRUE(sameBits(stored->i0, traced.weight));
  EXPECT_TRUE(sameBits(stored->delta, traced.delta));
  int lost = 0;
  for (size_t r = 0; r < traced.weight.size(); ++r) {
    const int16_t status = storedRayStatus(stored->i0[r]);
    // A stored weight shows that a ray was lost but not how, so every kind of first failure comes
    // back as the one status kLostInStoredRun.
    EXPECT_EQ(status, traced.firstFailure[r] == 0 ? 0 : kLostInStoredRun) << r + 1;
    lost += status != 0;
  }
  // Without a lost ray the loop above would have checked only the status 0.
  EXPECT_GT(lost, 0);

  // The grid is rebuilt from the stored parameters alone and must match the one the run was made
  // with, down to the bits of the starting weights.
  const BundleGrid grid = gridOfStoredRun(stored->parameters);
  const BundleGrid made = makeBundleGrid(5, 20, 256);
  EXPECT_EQ(grid.pointsPerRing, made.pointsPerRing);
  EXPECT_EQ(grid.totalRays, made.totalRays);
  EXPECT_TRUE(sameBits(startingWeights(grid), startingWeights(made)));
}

TEST(StoredRun, MissingFieldsAreNamed) {
  test::ScratchDirectory dir;
  writeRun(dir.path(), 1, 1, 16);
  std::filesystem::remove(dir.file("inull__.dat"));
  std::filesystem::remove(dir.file("paramet.dat"));
  DataFields fields(dir.path());
  RunState run;
  run.dataDirectory = dir.path();
  const MissingFields missing = missingRayFields(fields.fileSystem(), run);
  // The names come in the order of the function's own list, not in that of the removal above.
  EXPECT_EQ(missing.files, (std::vector<std::string>{"paramet.dat", "inull__.dat"}));
  EXPECT_EQ(missing.lines.size(), 2u);
}

// Element e of paramet.dat set to value.
void overwriteParameter(const std::string& directory, int32_t element, int32_t value) {
  DataFields fields(directory);
  fields.writeLong(fields.open(directory + "/paramet.dat", 4), element, value, 0);
  fields.files().closeAll();
}

TEST(StoredRun, ParametersNoRunWritesAreRefused) {
  // R 1, N 1, M 16: 16 rays on the ring, 17 in all.
  const ParametLayout at{1};
  struct Case {
    const char* what;
    int32_t element, value;
  };
  // Each case changes one element of a valid file. The ray count is tried one above and one below
  // the right 17, so only an exact match with the rings will do.
  const Case cases[] = {
      {"more rays than the rings hold", at.totalRays(), 18},
      {"fewer rays than the rings hold", at.totalRays(), 16},
      {"a ring without points", ParametLayout::pointsOfRing(1), 0},
      {"a ring count the file cannot hold", ParametLayout::rings(), 2},
      {"a raster of one cell", at.rasterSize(), 1},
  };
  for (const Case& c : cases) {
    test::ScratchDirectory dir;
    writeRun(dir.path(), 1, 1, 16);
    // Reading succeeds before the change, so the refusal afterwards can only come from the
    // overwritten element.
    ASSERT_TRUE(readBack(dir.path())) << c.what;
    overwriteParameter(dir.path(), c.element, c.value);
    EXPECT_FALSE(readBack(dir.path())) << c.what;
  }
}

// Places are indexed from 0, points and rings counted from 1. Rings 1 and 2 fill indices 0 to 63,
// the eight rings of 64 fill 64 to 575, and the central ray comes last at 576 with ring 0 and
// point 0.
TEST(StoredRun, RayPlacesFollowTheRings) {
  const BundleGrid grid = makeBundleGrid(5, 10, 64);  // 32, 32 and eight rings of 64
  const std::vector<RayPlace> places = rayPlaces(grid);
  ASSERT_EQ(places.size(), 577u);
  EXPECT_EQ(places[0].ring, 1);
  EXPECT_EQ(places[31].point, 32);
  EXPECT_EQ(places[32].ring, 2);
  EXPECT_EQ(places[32].point, 1);
  EXPECT_EQ(places[575].ring, 10);
  EXPECT_EQ(places[575].point, 64);
  EXPECT_EQ(places[576].ring, 0);
  EXPECT_EQ(places[576].point, 0);
  const std::vector<float> weights = startingWeights(grid);
  EXPECT_EQ(weights[0], 1);
  // Index 64 is the first ray of ring 3. Twice the points means half the weight, so the rings
  // balance: 32 x 1 = 64 x 0.5.
  EXPECT_EQ(weights[64], 0.5f);
  EXPECT_EQ(weights[576], kCentralRayWeight);
}

}  // namespace
}  // namespace pk
