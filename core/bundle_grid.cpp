/*
 * Turns a bundle radius, a ring count and an outer point count into a grid of rays, and judges the
 * values and answers a run is given. makeBundleGrid checks nothing itself, so radius, outer count
 * and capacity have tests of their own. Ray weights and the list of ray places are read from the
 * finished grid.
 */
#include "core/bundle_grid.h"

#include <cmath>

#include "base/angles.h"
#include "core/optics_data_set.h"
#include "core/run_parameters.h"

namespace pk {

RadiusVerdict checkBundleRadius(float radius, const OpticsDataSet& optics) {
  // The negated comparison also catches a NaN radius, which would pass the next test.
  if (!(radius >= kMinimumBundleRadius)) return RadiusVerdict::BelowMinimum;
  if (radius > std::sqrt(optics.fh[1])) return RadiusVerdict::AboveFirstSurface;
  if (!fitsParameterElement(radius)) return RadiusVerdict::AboveParameterRange;
  return RadiusVerdict::Accepted;
}

bool isOuterRasterCount(double count) {
  for (int m = 16; m <= 1024; m *= 2) {
    if (count == m) return true;
  }
  return false;
}

float gridRingRadius(float radius, int k, int ringCount) {
  return static_cast<float>(std::sqrt(static_cast<double>(k) / ringCount) * radius);
}

int32_t arcStepsOnRing(float rk, float arcStep) {
  return static_cast<int32_t>(std::floor(static_cast<double>(rk) * kTwoPi / arcStep));
}

int16_t pointsForArcSteps(int32_t arcSteps) {
  // Rounds up to a power of two: 45 steps go through 8, 16 and 32 to 64. Fewer than 8 steps still
  // give 8 points, and above 1024 the count stays at 1024.
  int16_t points = 8;
  while (points < 1024 && arcSteps > points) points = static_cast<int16_t>(points * 2);
  return points;
}

BundleGrid makeBundleGrid(float radius, int16_t ringCount, int16_t outerRasterCount) {
  BundleGrid grid;
  grid.bundleRadius = radius;
  grid.ringCount = ringCount;
  grid.outerRasterCount = outerRasterCount;
  grid.arcStep = static_cast<float>(radius * kTwoPi / outerRasterCount);
  grid.pointsPerRing.assign(static_cast<size_t>(ringCount) + 1, 0);
  int32_t total = 0;
  // With R = 10, N = 4 and M = 64 the rings get 32, 64, 64 and 64 points, so totalRays becomes 225
  // with the central ray.
  for (int k = 1; k <= ringCount; ++k) {
    const float rk = gridRingRadius(radius, k, ringCount);
    grid.pointsPerRing[k] = pointsForArcSteps(arcStepsOnRing(rk, grid.arcStep));
    total += grid.pointsPerRing[k];
  }
  grid.totalRays = total + 1;
  return grid;
}

bool withinCapacity(const BundleGrid& grid) {
  // The central ray is left out of the count: 352033 ring rays pass, 352034 do not.
  return grid.totalRays - 1 < kRayCapacity;
}

float ringRayWeight(const BundleGrid& grid, int k) {
  return static_cast<float>(grid.pointsPerRing[1]) / grid.pointsPerRing[k];
}

std::vector<RayPlace> rayPlaces(const BundleGrid& grid) {
  std::vector<RayPlace> places;
  places.reserve(static_cast<size_t>(grid.totalRays));
  for (const RingRange ring : RingRanges(grid)) {
    for (int j = 1; j <= ring.points; ++j) {
      places.push_back({static_cast<int16_t>(ring.k), static_cast<int16_t>(j)});
    }
  }
  // The central ray goes last with ring and point 0, which matches its number totalRays.
  places.push_back({});
  return places;
}

bool isReflectingSurfaceAllowed(int32_t m, const OpticsDataSet& optics) {
  return m >= 1 && m > optics.focusLastSurface && m <= optics.surfaceCount - 8;
}

std::optional<OutputForm> outputFormOf(const std::string& answer) {
  if (answer == "k") return OutputForm::Rings;
  if (answer == "p") return OutputForm::Points;
  if (answer == "i") return OutputForm::Intensity;
  if (answer == "r") return OutputForm::Radials;
  return std::nullopt;
}

std::optional<Dimensioning> dimensioningOf(const std::string& answer) {
  if (answer == "r") return Dimensioning::Resize;
  if (answer == "e") return Dimensioning::Keep;
  return std::nullopt;
}

}  // namespace pk
