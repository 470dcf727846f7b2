/*
 * Stores a run's parameters as numbered 32-bit elements and reads them back. The elements after
 * the ring list move with the ring count, so writer and reader both take their positions from
 * ParametLayout, and the reader must have a usable ring count before it goes on. Reading does not
 * judge the result: the caller asks fitsStoredRun before relying on it. Each access carries a site
 * number that tells which element failed.
 */
#include "core/run_parameters.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "core/data_field.h"
#include "core/field_sites.h"

namespace pk {
namespace {

constexpr int64_t kLongBytes = 4;

bool fitsInt16(int32_t value) {
  return value >= std::numeric_limits<int16_t>::min() &&
         value <= std::numeric_limits<int16_t>::max();
}

}  // namespace

bool fitsParameterElement(double value) {
  // Rounding comes before the comparison, so 2147483647.4 still fits and 2147483647.5 does not.
  // NaN fails both comparisons and is refused.
  const double nearest = std::nearbyint(value);
  return nearest >= std::numeric_limits<int32_t>::min() &&
         nearest <= std::numeric_limits<int32_t>::max();
}

int32_t parameterElementOf(double value, const char* what) {
  if (!fitsParameterElement(value)) {
    std::ostringstream text;
    text << what << " " << value << " does not fit paramet.dat as a 32-bit integer";
    throw std::out_of_range(text.str());
  }
  // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range test above keeps the
  // cast defined.
  return static_cast<int32_t>(std::nearbyint(value));
}

int32_t readRunParameter(DataFields& fields, int16_t parametFile, int32_t element, int16_t site) {
  return fields.readLong(parametFile, element, site);
}

void writeRunParameters(DataFields& fields, int16_t parametFile, const RunParameters& run) {
  namespace sites = site::runStart;
  const ParametLayout at{run.ringCount};
  const auto write = [&](int32_t element, int32_t value, int16_t site) {
    fields.writeLong(parametFile, element, value, site);
  };
  write(at.radius(), parameterElementOf(run.bundleRadius, "the bundle radius"), sites::kRadius);
  write(at.rings(), run.ringCount, sites::kRings);
  write(at.outer(), run.outerRasterCount, sites::kOuter);
  // Rings count from 1, so pointsPerRing must hold ringCount + 1 entries.
  for (int32_t k = 1; k <= run.ringCount; ++k) {
    write(at.pointsOfRing(k), run.pointsPerRing[k], sites::kPointsOfRing);
  }
  write(at.totalRays(), run.totalRays, sites::kRays);
  write(at.mirror(), run.reflectingSurface, sites::kMirror);
  // A half edge that does not fit throws here, after the earlier elements are already written;
  // hence the check before the run.
  write(at.halfEdge(), parameterElementOf(run.receiverHalfEdge, "the receiver half edge"),
        sites::kHalfEdge);
  write(at.system(), run.systemNumber, sites::kSystem);
}

SummaryValues RunParameters::summary() const {
  SummaryValues values;
  // The summary shows the full edge of the receiver square, twice the half edge a.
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
  // The range test comes first, so a wild ring count never reaches the sum in elementCount. 3
  // rings make 12 elements, so the file needs at least 48 bytes.
  if (ringCount < 1 || !fitsInt16(ringCount)) return false;
  return parametBytes >= kLongBytes * ParametLayout{ringCount}.elementCount();
}

bool rasterSizeFits(int32_t rasterSize) {
  return rasterSize >= kSmallestRasterSize && rasterSize <= kLargestRasterSize;
}

RunParameters readRunParameters(DataFields& fields, int16_t parametFile, int16_t firstSite) {
  RunParameters p;
  // The offsets 0 to 8 number the groups in reading order and are not element numbers.
  const auto site = [firstSite](int offset) { return static_cast<int16_t>(firstSite + offset); };
  const auto read = [&](int32_t element, int offset) {
    return readRunParameter(fields, parametFile, element, site(offset));
  };
  p.bundleRadius = static_cast<float>(read(ParametLayout::radius(), 0));
  const int32_t rings = read(ParametLayout::rings(), 1);
  p.outerRasterCount = static_cast<int16_t>(read(ParametLayout::outer(), 2));
  // The radius and the outer count are already set on this return; the remaining members keep
  // their defaults.
  if (rings < 1 || !fitsInt16(rings)) return p;  // ringCount 0: refused by fitsStoredRun
  const ParametLayout at{rings};
  p.ringCount = static_cast<int16_t>(rings);
  p.pointsPerRing.assign(static_cast<size_t>(rings) + 1, 0);
  // All ring elements are read in one call under one site. The result counts from 0, hence
  // points[k - 1] for ring k. With 3 rings they are elements 4 to 6, and the ray total follows as
  // element 7.
  const std::vector<int32_t> points =
      fields.readLongSeries(parametFile, {at.pointsOfRing(1), 1, rings}, site(3));
  for (int32_t k = 1; k <= rings; ++k) p.pointsPerRing[k] = static_cast<int16_t>(points[k - 1]);
  p.totalRays = read(at.totalRays(), 4);
  p.reflectingSurface = static_cast<int16_t>(read(at.mirror(), 5));
  p.receiverHalfEdge = read(at.halfEdge(), 6);
  p.rasterSize = read(at.rasterSize(), 7);
  p.systemNumber = read(at.system(), 8);
  return p;
}

}  // namespace pk
