/*
 * Sorts ray landing points into the cells of a square raster and builds the intensity and phase
 * maps from them. Both builders derive a cell width from half edge and map size, look up a column
 * and a row for each ray and skip the ray when either is 0. Intensity adds up weights, while phase
 * overwrites.
 */
#include "core/raster_maps.h"

#include <algorithm>
#include <cmath>

namespace pk {
namespace {

// The receiver half edge must fit the 32-bit parameter record.
constexpr int32_t kLargestHalfEdgeRadius = 2147483646;

// (v + a) / w in 64 bits, to the nearest integer, plus 1.
template <typename Width>
int32_t cellIndex(float v, double a, Width w) {
  // The negated test also turns away NaN. What passes lies strictly inside the edge, so the index
  // stays within 1 .. n. With a = 120 and n = 101 the width is 2.4, and v = 3 gives 123 / 2.4 =
  // 51.25, hence cell 52.
  if (!(std::fabs(v) < a)) return 0;
  return static_cast<int32_t>(std::nearbyint((v + a) / w)) + 1;
}

}  // namespace

RasterMap::RasterMap(int32_t size)
    : n(size), cells(static_cast<size_t>(size) * static_cast<size_t>(size), 0.0f) {}

bool mapSizeFits(int32_t n) {
  return n >= kSmallestMapSize && n <= kLargestMapSize;
}

float intensityCellWidth(double a, int32_t n) {
  return static_cast<float>(2 * a / (n - 1));
}

double phaseCellWidth(double a, int32_t n) {
  return 2 * a / (n - 1);
}

int32_t intensityCellIndex(float v, double a, float w) {
  return cellIndex(v, a, w);
}

int32_t phaseCellIndex(float v, double a, double w) {
  return cellIndex(v, a, w);
}

int32_t farthestLanding(int32_t farthest, float x, float y) {
  const double u = std::max(std::fabs(x), std::fabs(y));
  if (!(u > farthest)) return farthest;
  return static_cast<int32_t>(
      std::min(std::nearbyint(u), static_cast<double>(kLargestHalfEdgeRadius)));
}

double resizedHalfEdgeOf(int32_t farthest) {
  return farthest + 1.0;
}

double resizedHalfEdge(const std::vector<float>& x, const std::vector<float>& y) {
  int32_t farthest = 0;
  for (size_t r = 0; r < x.size(); ++r) farthest = farthestLanding(farthest, x[r], y[r]);
  return resizedHalfEdgeOf(farthest);
}

IntensitySums intensitySums(const std::vector<float>& x, const std::vector<float>& y,
                            const std::vector<float>& i0, double a, int32_t n) {
  IntensitySums sums{RasterMap(n), 0.0f};
  const float w = intensityCellWidth(a, n);
  for (size_t r = 0; r < x.size(); ++r) {
    const int32_t i = intensityCellIndex(x[r], a, w);
    if (i == 0) continue;
    const int32_t j = intensityCellIndex(y[r], a, w);
    if (j == 0) continue;
    float& c = sums.map.at(i, j);
    // Float sums depend on the order of addition, so reordering the rays can change the last bits.
    c = c + i0[r];
    if (c > sums.max) sums.max = c;
  }
  return sums;
}

RasterMap normalisedIntensity(const IntensitySums& sums) {
  RasterMap map = sums.map;
  // Guards the division; without a positive maximum the copy goes back as it is.
  if (!(sums.max > 0)) return map;
  for (float& c : map.cells) c = c / sums.max;
  return map;
}

RasterMap phaseMap(const std::vector<float>& x, const std::vector<float>& y,
                   const std::vector<float>& delta, double a, int32_t n) {
  RasterMap map(n);
  const double w = phaseCellWidth(a, n);
  for (size_t r = 0; r < x.size(); ++r) {
    const int32_t i = phaseCellIndex(x[r], a, w);
    if (i == 0) continue;
    const int32_t j = phaseCellIndex(y[r], a, w);
    if (j == 0) continue;
    map.at(i, j) = delta[r];
  }
  return map;
}

}  // namespace pk
