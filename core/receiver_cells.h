#pragma once
// The receiver's cells: the square of half edge a that the rays of a run land on, divided into
// n x n cells. The one rule for every raster built from the rays: raster.dat and phraster.dat
// of a run, and the maps of any size.
#include <array>
#include <cstdint>
#include <vector>

#include "core/bundle_grid.h"

namespace pk {

enum class LanePath;  // see trace_outcome.h
class WorkerPool;

// The half edge the dimensioning gives the rays landing at x, y: when resized, one more than
// their farthest coordinate to the nearest integer (halves to even; a coordinate that is not
// a number is passed over); else the system's receiver. The farthest coordinate is looked for
// on the pool's threads, or on the calling thread alone.
double receiverHalfEdgeOf(Dimensioning dimensioning, const std::vector<float>& x,
                          const std::vector<float>& y, WorkerPool& workers);
double receiverHalfEdgeOf(Dimensioning dimensioning, const std::vector<float>& x,
                          const std::vector<float>& y);
// The resized half edge of the rays landing at x, y.
double resizedHalfEdge(const std::vector<float>& x, const std::vector<float>& y,
                       WorkerPool& workers);
double resizedHalfEdge(const std::vector<float>& x, const std::vector<float>& y);

// The intensity raster's cell width: 2a / (n - 1) as a 32-bit float.
float intensityCellWidth(double a, int32_t n);
// The phase raster's: the same quotient in 64 bits.
double phaseCellWidth(double a, int32_t n);
// The column (or row) of a coordinate: (v + a) / w in 64 bits to the nearest integer, halves
// to even, plus 1; 0 for a coordinate on or beyond the receiver's edge (|v| >= a, or not a
// number), which no cell takes.
int32_t intensityCellIndex(float v, double a, float w);
int32_t phaseCellIndex(float v, double a, double w);

// The intensity cells of up to kRaysPerCellBlock rays at once, the coordinates taken in the
// given lanes: column and row of every ray as intensityCellIndex gives them.
inline constexpr int32_t kRaysPerCellBlock = 512;
struct IntensityCellBlock {
  std::array<int32_t, kRaysPerCellBlock> column{};
  std::array<int32_t, kRaysPerCellBlock> row{};
};
IntensityCellBlock intensityCellsOf(const float* x, const float* y, int32_t count, double a,
                                    float w, LanePath lanes);

// Calls cell(ray, i, j) in ray order for every ray (index into x, y) that lands in cell (i, j)
// of the intensity raster.
template <typename Cell>
void forEachIntensityCell(const std::vector<float>& x, const std::vector<float>& y, double a,
                          float w, LanePath lanes, Cell&& cell) {
  const int32_t rays = static_cast<int32_t>(x.size());
  for (int32_t first = 0; first < rays; first += kRaysPerCellBlock) {
    const int32_t count = rays - first < kRaysPerCellBlock ? rays - first : kRaysPerCellBlock;
    const IntensityCellBlock block =
        intensityCellsOf(x.data() + first, y.data() + first, count, a, w, lanes);
    for (int32_t k = 0; k < count; ++k) {
      if (block.column[k] == 0 || block.row[k] == 0) continue;
      cell(first + k, block.column[k], block.row[k]);
    }
  }
}

}  // namespace pk
