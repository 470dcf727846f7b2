#include "core/receiver_cells.h"

#include <algorithm>
#include <cmath>

#include "core/ray_run.h"
#include "core/vector_lanes.h"
#include "core/worker_threads.h"

namespace pk {
namespace {

// The receiver half edge must fit the 32-bit parameter record.
constexpr int32_t kLargestHalfEdgeRadius = 2147483646;

// Rays per task of looking for the farthest landing point.
constexpr size_t kRaysPerHalfEdgeTask = 32768;

// (v + a) / w in 64 bits, to the nearest integer, plus 1; 0 outside the receiver.
template <typename Width>
int32_t cellIndex(float v, double a, Width w) {
  if (!(std::fabs(v) < a)) return 0;
  return static_cast<int32_t>(std::nearbyint((v + a) / w)) + 1;
}

// The column of a coordinate from its rounded cell coordinate nearbyint((v + a) / w), as
// cellIndex gives it.
int32_t cellIndexOfRounded(float v, double a, double roundedCoordinate) {
  if (!(std::fabs(v) < a)) return 0;
  return static_cast<int32_t>(roundedCoordinate) + 1;
}

// The farthest coordinate of rays first .. end - 1 from the receiver's centre (0 for none).
// The largest is the same in any order of search: eight at once.
float farthestCoordinate(const std::vector<float>& x, const std::vector<float>& y, size_t first,
                         size_t end) {
  constexpr int kAtOnce = 8;
  float farthest[kAtOnce] = {};
  const auto farther = [&](int k, size_t r) {
    farthest[k] = std::max(farthest[k], std::max(std::fabs(x[r]), std::fabs(y[r])));
  };
  size_t r = first;
  for (; r + kAtOnce <= end; r += kAtOnce) {
    for (int k = 0; k < kAtOnce; ++k) farther(k, r + k);
  }
  for (; r < end; ++r) farther(0, r);
  return *std::max_element(farthest, farthest + kAtOnce);
}

}  // namespace

double receiverHalfEdgeOf(Dimensioning dimensioning, const std::vector<float>& x,
                          const std::vector<float>& y, WorkerPool& workers) {
  return dimensioning == Dimensioning::Resize ? resizedHalfEdge(x, y, workers)
                                              : kSystemReceiverHalfEdge;
}

double receiverHalfEdgeOf(Dimensioning dimensioning, const std::vector<float>& x,
                          const std::vector<float>& y) {
  WorkerPool alone(1);
  return receiverHalfEdgeOf(dimensioning, x, y, alone);
}

double resizedHalfEdge(const std::vector<float>& x, const std::vector<float>& y,
                       WorkerPool& workers) {
  // Each task looks at its own rays; the largest of their farthest coordinates is the farthest
  // of all.
  const size_t tasks = (x.size() + kRaysPerHalfEdgeTask - 1) / kRaysPerHalfEdgeTask;
  std::vector<float> farthest(tasks, 0.0f);
  workers.run(static_cast<int>(tasks), [&](int t) {
    const size_t first = static_cast<size_t>(t) * kRaysPerHalfEdgeTask;
    farthest[static_cast<size_t>(t)] =
        farthestCoordinate(x, y, first, std::min(x.size(), first + kRaysPerHalfEdgeTask));
  });
  float largest = 0;
  for (const float f : farthest) largest = std::max(largest, f);
  // Rounding keeps the order of the coordinates: the farthest one rounded is the largest of
  // them all rounded.
  const double rounded =
      std::min(std::nearbyint(double{largest}), static_cast<double>(kLargestHalfEdgeRadius));
  return static_cast<int32_t>(rounded) + 1.0;
}

double resizedHalfEdge(const std::vector<float>& x, const std::vector<float>& y) {
  WorkerPool alone(1);
  return resizedHalfEdge(x, y, alone);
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

IntensityCellBlock intensityCellsOf(const float* x, const float* y, int32_t count, double a,
                                    float w, LanePath lanes) {
  const bool avx2 = lanes == LanePath::Widest && hasAvx2Lanes();
  double columns[kRaysPerCellBlock], rows[kRaysPerCellBlock];
  roundedCellCoordinates(x, count, a, w, columns, avx2);
  roundedCellCoordinates(y, count, a, w, rows, avx2);
  IntensityCellBlock block;
  for (int32_t k = 0; k < count; ++k) {
    block.column[k] = cellIndexOfRounded(x[k], a, columns[k]);
    block.row[k] = cellIndexOfRounded(y[k], a, rows[k]);
  }
  return block;
}

}  // namespace pk
