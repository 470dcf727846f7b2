// The intensity raster: the cells the landing points fall into, their accumulation, and a
// conversion without any weight.
#include "core/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/raster_run.h"

namespace pk {
namespace {

using test::ConversionRecord;
using test::Landing;
using test::RasterRun;

// A cell index is 51 plus the coordinate in cell widths, rounded: 119.9 / 2.4 = 49.96 gives 101,
// -119.9 gives 1, and 0.1 / 2.4 = 0.04 stays in 51.
TEST(Raster, LandingsFallIntoTheCellsAroundTheirCentres) {
  RasterRun run({{0, 0, 0.25f},
                 {-119.9f, 119.9f, 0.5f},
                 {119.9f, -119.9f, 0.125f},
                 {0.1f, -0.1f, 0.25f},
                 {120, 0, 1},   // on the edge: skipped
                 {0, -120, 1},  // likewise
                 {0, 0, 3e-28f}},
                {8});
  run.createRaster();
  const float max = run.accumulate();
  // Three landings share the middle cell. In single precision 3e-28 vanishes beside 0.5, so the
  // sum is exactly 0.5.
  EXPECT_EQ(run.cell(51, 51), 0.25f + 0.25f + 3e-28f);
  EXPECT_EQ(run.cell(1, 101), 0.5f);
  EXPECT_EQ(run.cell(101, 1), 0.125f);
  // The cells the two landings on the edge would fall into: 120 / 2.4 = 50 widths from the middle.
  // Their weight of 1 would also have raised the maximum above 0.5.
  EXPECT_EQ(run.cell(101, 51), 0);
  EXPECT_EQ(run.cell(51, 1), 0);
  EXPECT_EQ(max, 0.5f);
  // Cell (i, j) is record 101 j + i of the file.
  const std::vector<float> file = run.rasterFile();
  // Rows count from 1, so cell (1, 1) is record 102 and the first 101 records belong to no cell.
  // The -1 turns a record number into a vector index.
  EXPECT_EQ(file[101 * 101 + 1 - 1], 0.5f);
  EXPECT_EQ(file[101 * 1 + 101 - 1], 0.125f);
}

// Every cell sums its rays in ray order, whether they come one after the other or between
// others; the largest value is the largest sum met on the way, which a cell may not keep
// (a weight below zero, or one that is not a number).
TEST(Raster, CellsSumTheirRaysInRayOrderAndTheLargestSumOnTheWayIsKept) {
  const float nan = std::nanf("");
  const std::vector<Landing> landings = {
      {0, 0, 1},         {0, 0, 2},           // cell (51, 51): 3
      {2.4f, 0, 2.5f},   {0, 0, nan},         // cell (52, 51): 2.5; (51, 51) is no number now
      {2.4f, 0, -2},     {0, 0, 5},           // (52, 51): 0.5
      {0, 119.9f, 0.5f}, {0, 119.9f, 0.25f},  // cell (51, 101), behind the field as created
      {2.4f, 0, 0.125f}, {0, 0, 0}};
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    RasterRun run(landings, {9});
    run.createRaster();
    EXPECT_EQ(run.accumulate(threads), 3.0f);
    EXPECT_TRUE(std::isnan(run.cell(51, 51)));
    EXPECT_EQ(run.cell(52, 51), 0.625f);
    EXPECT_EQ(run.cell(51, 101), 0.75f);
  }
}

// Landing points that are not numbers lie on no cell (the trace stores none, but the fields
// are files).
TEST(Raster, LandingsThatAreNotNumbersFallIntoNoCell) {
  const float nan = std::nanf("");
  RasterRun run({{nan, 0, 1}, {0, nan, 1}, {nan, nan, 1}, {0, 0, 0.5f}}, {8});
  run.createRaster();
  // Each landing with a NaN weighs 1, so counting even one of them would lift the maximum above
  // 0.5.
  EXPECT_EQ(run.accumulate(), 0.5f);
  EXPECT_EQ(run.cell(51, 51), 0.5f);
  // Where the landing (NaN, 0) would end up if its column were forced to the lowest cell.
  EXPECT_EQ(run.cell(1, 51), 0);
}

TEST(Raster, WithoutAnyWeightTheRasterStaysZero) {
  const std::vector<Landing> lost = {{1, 1, 0}, {-1, 5, 0}, {0, 0, 0}};
  RasterRun parts(lost, {8});
  parts.createRaster();
  EXPECT_EQ(parts.accumulate(), 0);
  // The whole conversion skips the normalisation: no cell becomes 0 / 0.
  RasterRun whole(lost, {8});
  ConversionRecord told;
  whole.convert(Dimensioning::Keep, told);
  EXPECT_FALSE(told.normalised);
  // A NaN compares unequal to 0, so this would also catch a 0 / 0.
  for (const float v : whole.rasterFile()) ASSERT_EQ(v, 0);
}

}  // namespace
}  // namespace pk
