/*
 * Sizes and fills the surface arrays of an optical system and converts between typed and stored
 * values. surfaceCount must be set before resizeSurfaceArrays, and the arrays must be sized before
 * fillSystemSurfaces or a setter indexes them. fillSystemSurfaces also reads the two plate indices
 * and the receiver half edge, so these have to be set before it runs.
 */
#include "core/optics_data_set.h"

#include <cmath>

#include "base/angles.h"

namespace pk {

bool isUsableDataSet(const OpticsDataSet& optics) {
  return optics.surfaceCount >= 10;
}

void resizeSurfaceArrays(OpticsDataSet& optics) {
  // A negative count is taken as 0, because the cast to size_t would turn it into a huge size.
  const size_t n = optics.surfaceCount > 0 ? static_cast<size_t>(optics.surfaceCount) : 0;
  optics.sa.assign(n + 1, 0.0);
  optics.r.assign(n + 1, 0.0);
  optics.fh.assign(n + 1, 0.0);
  optics.bz.assign(n + 2, 0.0);
  optics.dezentr.assign(n + 1, {});
}

void fillSystemSurfaces(OpticsDataSet& optics, int k) {
  static constexpr double kDistance[9] = {100, 5, 20, 2, 20, 5, 20, 5, 100};
  const double plateIndex = (optics.ordinaryIndex + optics.extraordinaryIndex) / 2;
  // Entry s goes to bz[k + 1 + s]. With k = 9 the plate index lands in bz[13], the medium between
  // surfaces 12 and 13, which agrees with savartSurface 12 in fixedData.
  const double index[10] = {1.0, 1.6, 1.0, plateIndex, 1.0, 1.6, 1.0, 1.6, 1.0, 1.000000001};
  for (int s = 0; s < 9; ++s) {
    const int i = k + 1 + s;
    optics.sa[i] = kDistance[s];
    optics.r[i] = 0;
    optics.fh[i] = 120.0 * 120.0;
    optics.dezentr[i] = {};
  }
  // Must follow the loop, as it replaces the 14400 stored there for the last surface. A half edge
  // of 120 gives 7200.
  optics.fh[k + 9] = optics.receiverHalfEdge * optics.receiverHalfEdge / 2;
  for (int s = 0; s < 10; ++s) optics.bz[k + 1 + s] = index[s];
}

double curvatureOfRadius(double radius) {
  return radius == 0 ? 0.0 : 1 / radius;
}

// A diameter of 20.2 gives 10.1 * 20.2 / 2 = 102.01, which diameterOf turns back into 20.2.
double squaredHalfDiameter(double diameter) {
  return (diameter / 2) * diameter / 2;
}

double diameterOf(double squaredHalf) {
  return 2 * std::sqrt(squaredHalf);
}

double degreesOf(double radians) {
  return radians / kDegree;
}

bool decentrationAllowed(double tiltDegrees, double azimuthDegrees) {
  return tiltAllowed(tiltDegrees) && azimuthAllowed(azimuthDegrees);
}

bool tiltAllowed(double tiltDegrees) {
  return std::isfinite(tiltDegrees) && tiltDegrees <= kLargestTiltDegrees;
}

// Not-a-number fails both comparisons and an infinity fails one, so no separate test for finite
// values is needed.
bool azimuthAllowed(double azimuthDegrees) {
  return 0 <= azimuthDegrees && azimuthDegrees < kFullCircleDegrees;
}

bool radiusAllowed(double radius) {
  return radius != 0;
}

bool freeDiameterAllowed(double diameter) {
  return diameter > 0;
}

void setTilt(OpticsDataSet& optics, int i, double degrees) {
  optics.dezentr[i].tilt = degrees * kDegree;
}

void setAzimuth(OpticsDataSet& optics, int i, double degrees) {
  optics.dezentr[i].azimuth = degrees * kDegree;
}

void setPlateTilt(OpticsDataSet& optics, double degrees) {
  setTilt(optics, optics.savartSurface, degrees);
  setTilt(optics, optics.savartSurface + 1, degrees);
}

void setPlateAzimuth(OpticsDataSet& optics, double degrees) {
  setAzimuth(optics, optics.savartSurface, degrees);
  setAzimuth(optics, optics.savartSurface + 1, degrees);
}

}  // namespace pk
