/*
 * Bins ray landing points into square in-memory maps. Intensity takes two steps, summing the
 * weights with a running maximum and then dividing a copy by it; the phase map is filled in one
 * pass.
 */
#include "core/raster_maps.h"

#include "core/trace_outcome.h"

namespace pk {

RasterMap::RasterMap(int32_t size)
    : n(size), cells(static_cast<size_t>(size) * static_cast<size_t>(size), 0.0f) {}

bool mapSizeFits(int32_t n) {
  // The lower bound keeps n - 1, the divisor in both cell widths, above zero; the map functions
  // below don't check n themselves.
  return n >= kSmallestMapSize && n <= kLargestMapSize;
}

IntensitySums intensitySums(const std::vector<float>& x, const std::vector<float>& y,
                            const std::vector<float>& i0, double a, int32_t n) {
  IntensitySums sums{RasterMap(n), 0.0f};
  forEachIntensityCell(x, y, a, intensityCellWidth(a, n), LanePath::Widest,
                       [&](int32_t ray, int32_t i, int32_t j) {
                         float& c = sums.map.at(i, j);
                         c = c + i0[ray];
                         if (c > sums.max) sums.max = c;
                       });
  return sums;
}

RasterMap normalisedIntensity(const IntensitySums& sums) {
  RasterMap map = sums.map;
  if (!(sums.max > 0)) return map;
  for (float& c : map.cells) c = c / sums.max;
  return map;
}

RasterMap phaseMap(const std::vector<float>& x, const std::vector<float>& y,
                   const std::vector<float>& delta, double a, int32_t n) {
  RasterMap map(n);
  // Kept in double, while the intensity width is rounded to float, so a ray near a cell border may
  // fall into different cells in the two maps.
  const double w = phaseCellWidth(a, n);
  for (size_t r = 0; r < x.size(); ++r) {
    const int32_t i = phaseCellIndex(x[r], a, w);
    // Index 0 means outside the receiver; at(0, j) would hit the previous row's last cell.
    if (i == 0) continue;
    const int32_t j = phaseCellIndex(y[r], a, w);
    if (j == 0) continue;
    map.at(i, j) = delta[r];
  }
  return map;
}

}  // namespace pk
