#pragma once
// The rasters a run's rays give in memory at any size, by the receiver's cell rule
// (receiver_cells.h): the intensity raster of raster.dat and the phase raster of
// phraster.dat on an n x n grid. For n = 101 the maps hold
// exactly what those fields hold for the same rays.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/receiver_cells.h"

namespace pk {

// Cell (i, j), 1 <= i, j <= n: i the column (x growing to the right), j the row (y growing
// upwards).
struct RasterMap {
  int32_t n = 0;
  std::vector<float> cells;  // cell (i, j) at (j - 1) n + (i - 1): row by row from the bottom

  RasterMap() = default;
  explicit RasterMap(int32_t size);
  float& at(int32_t i, int32_t j) { return cells[index(i, j)]; }
  float at(int32_t i, int32_t j) const { return cells[index(i, j)]; }

 private:
  size_t index(int32_t i, int32_t j) const {
    return static_cast<size_t>(j - 1) * static_cast<size_t>(n) + static_cast<size_t>(i - 1);
  }
};

// Maps finer than the run's 101 cells, for research; the same bounds for every map.
inline constexpr int32_t kSmallestMapSize = 2;
inline constexpr int32_t kLargestMapSize = 2048;
bool mapSizeFits(int32_t n);

// The weights i0 of the rays landing at x, y summed cell by cell in ray order as 32-bit
// floats, and the largest cell value.
struct IntensitySums {
  RasterMap map;
  float max = 0;
};
IntensitySums intensitySums(const std::vector<float>& x, const std::vector<float>& y,
                            const std::vector<float>& i0, double a, int32_t n);
// Every cell divided by the largest; unchanged when no weight reached the receiver.
RasterMap normalisedIntensity(const IntensitySums& sums);

// The phase difference of the last ray (in ray order) landing in each cell, 0 where none.
RasterMap phaseMap(const std::vector<float>& x, const std::vector<float>& y,
                   const std::vector<float>& delta, double a, int32_t n);

}  // namespace pk
