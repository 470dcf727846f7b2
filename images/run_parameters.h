#pragma once
// A stored run's parameters as read back from paramet.dat.
#include <cstdint>
#include <vector>

#include "trace/computation_summary.h"

namespace pk {

class Machine;

struct RunParameters {
  float bundleRadius = 0;
  int16_t ringCount = 0;
  int16_t outerRasterCount = 0;
  std::vector<int16_t> pointsPerRing;  // 1 .. N (element 0 unused)
  int32_t totalRays = 0;
  int16_t reflectingSurface = 0;
  double receiverHalfEdge = 0;  // a
  int32_t rasterSize = 0;       // n
  int32_t systemNumber = 0;

  SummaryValues summary() const;
  // Whether a ray computation can have written these values into a paramet.dat of
  // parametBytes bytes (see ringCountFits and rasterSizeFits).
  bool fitsStoredRun(int64_t parametBytes) const;
};

// Reads elements 1, 2, 3, 4 .. N+3, N+4 .. N+8 of the open paramet.dat, passing every
// result code to reportFieldError with the sites firstSite .. firstSite + 8 (grouped: one
// site for all ring elements). A ring count below 1 or beyond 16 bits cannot index the
// later elements: reading stops after element 3 with ringCount 0, which fitsStoredRun
// refuses.
RunParameters readRunParameters(Machine& machine, int16_t parametFile, int16_t firstSite);

// One element of paramet.dat, its result code passed to reportFieldError with site.
int32_t readRunParameter(Machine& machine, int16_t parametFile, int32_t element, int16_t site);

// The raster sizes whose picture fits the graphics screen beside the summary block.
inline constexpr int32_t kSmallestRasterSize = 2;
inline constexpr int32_t kLargestRasterSize = 139;

// Whether paramet.dat can belong to a ray computation: a ring count N from 1 to the 16-bit
// limit with the file long enough for all N + 9 elements, and a raster size n from 2 to 139.
bool ringCountFits(int32_t ringCount, int64_t parametBytes);
bool rasterSizeFits(int32_t rasterSize);

}  // namespace pk
