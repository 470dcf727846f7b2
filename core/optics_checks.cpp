/*
 * Decides whether single values and whole optical systems are acceptable. Small predicates test
 * one quantity in the form the data set stores, while the typed variants first test the raw
 * answer, then convert it and apply the stored-value rule. opticsValuesAllowed runs the predicates
 * over a whole system and is the last step of readOpticsRecords. Nothing here changes a data set.
 */
#include "core/optics_checks.h"

#include <cmath>

#include "base/number_text.h"
#include "core/optics_data_set.h"

namespace pk {
namespace {

// The nine system surfaces follow the user surfaces.
constexpr int kSystemSurfaces = 9;

}  // namespace

bool decentrationKept(double tilt, double azimuth) {
  return std::isfinite(tilt) && std::isfinite(azimuth);
}

bool vertexDistanceAllowed(double sa) {
  return std::isfinite(sa) && sa != 0;
}

bool curvatureAllowed(double r) {
  return std::isfinite(r);
}

bool refractiveIndexAllowed(double bz) {
  return std::isfinite(bz) && bz != 0;
}

bool enteredRefractiveIndexAllowed(double bz) {
  return std::isfinite(bz) && bz >= 1;
}

bool squaredHalfDiameterAllowed(double fh) {
  return std::isfinite(fh) && fh > 0;
}

// The zero test has to be there: curvatureOfRadius turns 0 into curvature 0, which would then pass
// as a plane surface.
bool typedRadiusAllowed(double radius) {
  return radiusAllowed(radius) && curvatureAllowed(curvatureOfRadius(radius));
}

// Squaring loses the sign, so a diameter of -20 would become 100 and pass the second test alone.
bool typedFreeDiameterAllowed(double diameter) {
  return freeDiameterAllowed(diameter) && squaredHalfDiameterAllowed(squaredHalfDiameter(diameter));
}

std::optional<int32_t> systemNumberOf(double value) {
  int32_t number = 0;
  if (!toInt32(value, number) || number == 0) return std::nullopt;
  return number;
}

std::optional<int16_t> focusLastSurfaceOf(double value, int userSurfaces) {
  int16_t f = 0;
  if (!toInt16(value, f) || f < 0 || f > userSurfaces) return std::nullopt;
  return f;
}

bool savartSurfaceAllowed(int savartSurface, int surfaceCount) {
  return savartSurface >= 1 && savartSurface < surfaceCount;
}

// The arrays must already be sized for surfaceCount, since they are indexed without a check of
// their length.
bool opticsValuesAllowed(const OpticsDataSet& optics) {
  const int n = optics.surfaceCount;
  if (!isUsableDataSet(optics)) return false;
  for (int i = 1; i <= n; ++i) {
    if (!vertexDistanceAllowed(optics.sa[i]) || !curvatureAllowed(optics.r[i]) ||
        !refractiveIndexAllowed(optics.bz[i]) || !squaredHalfDiameterAllowed(optics.fh[i]) ||
        !decentrationKept(optics.dezentr[i].tilt, optics.dezentr[i].azimuth)) {
      return false;
    }
  }
  // The two optional results count only as present or empty here, so a focusing surface of 0
  // passes. With n = 18 it may be 0 to 9.
  return refractiveIndexAllowed(optics.bz[n + 1]) && systemNumberOf(optics.systemNumber) &&
         focusLastSurfaceOf(optics.focusLastSurface, n - kSystemSurfaces) &&
         savartSurfaceAllowed(optics.savartSurface, n) && std::isfinite(optics.wavelength) &&
         std::isfinite(optics.ordinaryIndex) && std::isfinite(optics.extraordinaryIndex) &&
         std::isfinite(optics.receiverHalfEdge);
}

}  // namespace pk
