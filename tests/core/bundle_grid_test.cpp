/*
 * Checks how a ray bundle is laid out as concentric rings plus one central ray, and which inputs
 * for it are accepted. Most layout cases build a grid from radius, ring count and outer point
 * count, then compare its point counts, ray numbering or total with values worked out by hand. The
 * acceptance cases probe both sides of each limit, starting from the fixed optics where a data set
 * is needed. No state is shared, so the cases can run in any order.
 */
#include "core/bundle_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/optics_data_set.h"
#include "core/trace_plan.h"
#include "tests/support/fixed_optics.h"

namespace pk {
namespace {

// Drops entry 0, a zero that lets ring k be read at index k; the vector must hold at least that
// entry.
std::vector<int16_t> rings(const BundleGrid& grid) {
  return std::vector<int16_t>(grid.pointsPerRing.begin() + 1, grid.pointsPerRing.end());
}

TEST(BundleGrid, OneRingOfSixteenPointsGivesSeventeenRays) {
  const BundleGrid grid = makeBundleGrid(1, 1, 16);
  EXPECT_EQ(grid.pointsPerRing, (std::vector<int16_t>{0, 16}));
  EXPECT_EQ(grid.totalRays, 17);
  // The arc step is the outer circumference over the outer count, here with radius 1.
  EXPECT_EQ(grid.arcStep, static_cast<float>(kTwoPi / 16));
}

TEST(BundleGrid, EqualAreaRingsTakeThePowerOfTwoAboveTheirArcSteps) {
  const BundleGrid grid = makeBundleGrid(5, 10, 64);
  std::vector<int32_t> arcSteps;
  for (int k = 1; k <= 10; ++k) {
    arcSteps.push_back(arcStepsOnRing(gridRingRadius(5, k, 10), grid.arcStep));
  }
  // Ring k holds 64 * sqrt(k / 10) steps, with the fraction cut off: ring 1 gives 20.2, so 20, and
  // ring 2 gives 28.6, so 28.
  EXPECT_EQ(arcSteps, (std::vector<int32_t>{20, 28, 35, 40, 45, 49, 53, 57, 60, 64}));
  EXPECT_EQ(rings(grid), (std::vector<int16_t>{32, 32, 64, 64, 64, 64, 64, 64, 64, 64}));
  // 2 * 32 + 8 * 64 = 576 ring rays, plus the central ray.
  EXPECT_EQ(grid.totalRays, 577);
  // The ring radii are 32-bit floats of sqrt(k / N) R; the outer ring is R itself.
  EXPECT_EQ(gridRingRadius(5, 10, 10), 5.0f);
  EXPECT_EQ(gridRingRadius(5, 1, 10), static_cast<float>(std::sqrt(0.1) * 5));
}

// The rings' rays follow each other from ray 1 to the last before the central ray, each ring
// as many as its points, and the places of the rays say the same.
TEST(BundleGrid, RingRangesTileTheRaysInRayOrder) {
  const BundleGrid grid = makeBundleGrid(10, 40, 1024);
  const std::vector<RayPlace> places = rayPlaces(grid);
  int k = 0;
  int32_t next = 1;
  for (const RingRange ring : RingRanges(grid)) {
    EXPECT_EQ(ring.k, ++k);
    EXPECT_EQ(ring.points, grid.pointsPerRing[k]);
    EXPECT_EQ(ring.firstRay, next);
    // Rays count from 1 but the places from 0, hence the ray number less one.
    EXPECT_EQ(places[static_cast<size_t>(ring.firstRay - 1)].point, 1);
    EXPECT_EQ(places[static_cast<size_t>(ring.lastRay() - 1)].ring, k);
    EXPECT_EQ(places[static_cast<size_t>(ring.lastRay() - 1)].point, ring.points);
    next = ring.lastRay() + 1;
  }
  EXPECT_EQ(k, grid.ringCount);
  EXPECT_EQ(next, grid.totalRays);  // the central ray
  // With zero rings the range must be empty, so a loop over it never runs.
  EXPECT_FALSE(RingRanges(grid.pointsPerRing, 0).begin() !=
               RingRanges(grid.pointsPerRing, 0).end());
}

// The result is the smallest power of two not below the arc steps, and at least 8: 64 stays 64, 65
// becomes 128.
TEST(BundleGrid, PointsTableStepsAtThePowersOfTwo) {
  const std::pair<int32_t, int16_t> table[] = {{0, 8},     {8, 8},      {9, 16},     {16, 16},
                                               {17, 32},   {64, 64},    {65, 128},   {256, 256},
                                               {257, 512}, {513, 1024}, {1024, 1024}};
  for (const auto& [arcSteps, points] : table) {
    EXPECT_EQ(pointsForArcSteps(arcSteps), points) << "L = " << arcSteps;
  }
}

TEST(BundleGrid, CapacityRefusesFrom352034RingRays) {
  const BundleGrid tooMany = makeBundleGrid(10, 500, 1024);
  EXPECT_EQ(tooMany.totalRays, 439041);
  EXPECT_FALSE(withinCapacity(tooMany));
  const BundleGrid largest = makeBundleGrid(10, 400, 1024);
  EXPECT_EQ(largest.totalRays, 351169);
  EXPECT_TRUE(withinCapacity(largest));
  BundleGrid edge;
  // The limit counts the central ray too and is itself still accepted.
  edge.totalRays = kRayCapacity;  // T = 352033 ring rays
  EXPECT_TRUE(withinCapacity(edge));
  edge.totalRays = kRayCapacity + 1;
  EXPECT_FALSE(withinCapacity(edge));
}

TEST(BundleGrid, RadiusLiesBetweenATenthAndTheFreeRadiusOfSurfaceOne) {
  OpticsDataSet optics = test::fixedOptics();
  // The entry is the square of the free radius, so 100 permits a radius up to and including 10.
  optics.fh[1] = 100;  // a free diameter of 20 mm
  EXPECT_EQ(checkBundleRadius(0.1f, optics), RadiusVerdict::Accepted);
  EXPECT_EQ(checkBundleRadius(0.09f, optics), RadiusVerdict::BelowMinimum);
  EXPECT_EQ(checkBundleRadius(0, optics), RadiusVerdict::BelowMinimum);
  EXPECT_EQ(checkBundleRadius(-5, optics), RadiusVerdict::BelowMinimum);
  EXPECT_EQ(checkBundleRadius(10, optics), RadiusVerdict::Accepted);
  EXPECT_EQ(checkBundleRadius(10.01f, optics), RadiusVerdict::AboveFirstSurface);
}

TEST(BundleGrid, OuterCountsArePowersOfTwoFrom16To1024) {
  for (const double m : {16.0, 32.0, 64.0, 128.0, 256.0, 512.0, 1024.0}) {
    EXPECT_TRUE(isOuterRasterCount(m)) << m;
  }
  // 16.4 must fail as it stands; cut to an integer first, it would pass as 16.
  for (const double m : {0.0, 8.0, 100.0, 2048.0, 16.4, -16.0}) {
    EXPECT_FALSE(isOuterRasterCount(m)) << m;
  }
}

TEST(BundleGrid, ReflectingSurfaceRunsFromBehindTheObjectiveToTheFirstSystemSurface) {
  OpticsDataSet optics = test::fixedOptics();  // f = 5, n = 18
  EXPECT_FALSE(isReflectingSurfaceAllowed(5, optics));
  EXPECT_TRUE(isReflectingSurfaceAllowed(6, optics));
  EXPECT_TRUE(isReflectingSurfaceAllowed(10, optics));
  EXPECT_FALSE(isReflectingSurfaceAllowed(11, optics));
  // A loaded data set may bring a negative objective end; surface 0 is still no mirror.
  optics.focusLastSurface = -3;
  // The surface after the objective end would be -2 here, so a separate lower bound of 1 has to
  // keep surface 0 out.
  EXPECT_FALSE(isReflectingSurfaceAllowed(0, optics));
  EXPECT_TRUE(isReflectingSurfaceAllowed(1, optics));
}

}  // namespace
}  // namespace pk
