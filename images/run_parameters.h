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
};

// Reads elements 1, 2, 3, 4 .. N+3, N+4 .. N+8 of the open paramet.dat, passing every
// result code to reportFieldError with the sites firstSite .. firstSite + 8 (grouped: one
// site for all ring elements).
RunParameters readRunParameters(Machine& machine, int16_t parametFile, int16_t firstSite);

}  // namespace pk
