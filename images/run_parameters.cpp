/*
 * Reads a stored run's values one element at a time from an open field file and judges whether
 * they can describe a run. The ring count is checked early because it moves the position of what
 * follows the ring list. The reads go through readRunParameter, so a failed one ends in
 * reportFieldError before its value is used. The two range checks are free functions, so a caller
 * can test a single value before reading further, and fitsStoredRun joins them for a filled
 * record.
 */
#include "images/run_parameters.h"

#include <limits>

#include "fields/data_field.h"

namespace pk {
namespace {

constexpr int64_t kLongBytes = 4;
constexpr int32_t kElementsBeyondRings = 9;  // elements 1 .. 3 and N + 4 .. N + 9

bool fitsInt16(int32_t value) {
  return value >= std::numeric_limits<int16_t>::min() &&
         value <= std::numeric_limits<int16_t>::max();
}

}  // namespace

int32_t readRunParameter(Machine& machine, int16_t parametFile, int32_t element, int16_t site) {
  int32_t value = 0;
  reportFieldError(machine, readFieldLong(machine, parametFile, element, value), site);
  return value;
}

SummaryValues RunParameters::summary() const {
  SummaryValues values;
  values.edge = 2 * receiverHalfEdge;
  values.system = systemNumber;
  values.radius = bundleRadius;
  values.rings = ringCount;
  values.outer = outerRasterCount;
  values.rays = totalRays;
  values.mirror = reflectingSurface;
  values.n = rasterSize;
  return values;
}

bool RunParameters::fitsStoredRun(int64_t parametBytes) const {
  return ringCountFits(ringCount, parametBytes) && rasterSizeFits(rasterSize);
}

bool ringCountFits(int32_t ringCount, int64_t parametBytes) {
  if (ringCount < 1 || !fitsInt16(ringCount)) return false;
  // With 10 rings the file needs 4 * (10 + 9) = 76 bytes; a longer file passes too.
  return parametBytes >= kLongBytes * (int64_t{ringCount} + kElementsBeyondRings);
}

bool rasterSizeFits(int32_t rasterSize) {
  return rasterSize >= kSmallestRasterSize && rasterSize <= kLargestRasterSize;
}

RunParameters readRunParameters(Machine& machine, int16_t parametFile, int16_t firstSite) {
  RunParameters p;
  const auto site = [firstSite](int offset) { return static_cast<int16_t>(firstSite + offset); };
  p.bundleRadius = static_cast<float>(readRunParameter(machine, parametFile, 1, site(0)));
  const int32_t rings = readRunParameter(machine, parametFile, 2, site(1));
  p.outerRasterCount = static_cast<int16_t>(readRunParameter(machine, parametFile, 3, site(2)));
  // Tested before the cast below, which would turn 65537 into 1.
  if (rings < 1 || !fitsInt16(rings)) return p;  // ringCount 0: refused by fitsStoredRun
  p.ringCount = static_cast<int16_t>(rings);
  // One slot more than there are rings, so that index k is ring k.
  p.pointsPerRing.assign(static_cast<size_t>(rings) + 1, 0);
  for (int32_t k = 1; k <= rings; ++k) {
    p.pointsPerRing[k] =
        static_cast<int16_t>(readRunParameter(machine, parametFile, 3 + k, site(3)));
  }
  // With 10 rings the loop has read elements 4 to 13, and this is element 14.
  p.totalRays = readRunParameter(machine, parametFile, rings + 4, site(4));
  p.reflectingSurface =
      static_cast<int16_t>(readRunParameter(machine, parametFile, rings + 5, site(5)));
  p.receiverHalfEdge = readRunParameter(machine, parametFile, rings + 6, site(6));
  p.rasterSize = readRunParameter(machine, parametFile, rings + 7, site(7));
  p.systemNumber = readRunParameter(machine, parametFile, rings + 8, site(8));
  return p;
}

}  // namespace pk
