#pragma once
// One step of a ray at one surface: one vector method for spherical and plane surfaces with a
// tilted axis, refraction and the reflection at the mirror, and the phase difference of the
// Savart plate.
#include <array>
#include <cmath>
#include <cstdint>

#include "base/angles.h"
#include "core/trace_outcome.h"

namespace pk {

struct OpticsDataSet;

// The ray in the local coordinates of the current surface: origin at the vertex, P3 along
// the axis in the running direction of the light. D is a unit vector.
struct RayState {
  double P1 = 0, P2 = 0, P3 = 0;
  double D1 = 0, D2 = 0, D3 = 1;
};

// What one surface step needs to know about its surface.
struct SurfaceStep {
  double d = 0;                   // transfer distance from the previous vertex, mm
  double c = 0;                   // curvature in the running direction, 1/mm
  double mu = 1;                  // index ratio n / n'
  double A2 = 0;                  // squared aperture limit: 4 fh, the square of the free diameter
  double N1 = 0, N2 = 0, N3 = 1;  // the unit vector of the tilted axis
};

enum TraceStatus : int16_t {
  kPassed = 0,
  kMissed = 1,     // the ray does not meet the surface
  kOverlap = 2,    // the intersection lies before the previous surface
  kVignetted = 3,  // outside the free aperture
  kTotalInternalReflection = 4,
};

inline constexpr double kSavartAzimuthOffset = 2.3561944901923426;  // 3 pi / 4
inline constexpr double kIntensityFloor = 2.0000000390829628e-25;   // 2e-25 as a float

inline double dot3(double a1, double a2, double a3, double b1, double b2, double b3) {
  return a1 * b1 + a2 * b2 + a3 * b3;
}
// pi for x <= -1, 0 for x >= 1, else arccos x.
double guardedAcos(double x);
// 0 for (0, 0), else the angle of (x, y) in (-pi, pi].
double guardedAtan2(double y, double x);

// Surface i passed in the light direction, and against it after the reflection. The
// return pass works in the frame mirrored at the vertex plane, where the same physical
// surface has its axis tilted towards the opposite azimuth in P1 and P2.
SurfaceStep loadForwardStep(const OpticsDataSet& optics, int i);
SurfaceStep loadBackwardStep(const OpticsDataSet& optics, int i);

// One step on the ray: transfer, intersection, aperture, then refraction or reflection.
// A step that fails leaves the direction as it was.
int16_t refractAtSurface(RayState& ray, const SurfaceStep& step);
int16_t reflectAtSurface(RayState& ray, const SurfaceStep& step);

// The Savart plate's constants for one run.
struct SavartPlate {
  int16_t surface = 0;  // the plate lies between this surface and the next
  double N1 = 0, N2 = 0, N3 = 1;
  double A = 0;  // (no^2 - ne^2) / (no^2 + ne^2)
  double B = 0;  // no ne / sqrt((no^2 + ne^2) / 2)
  double neSquared = 1;
  double phaseFactor = 0;  // thickness pi / lambda
  // The crystal halves turn with the plate: a tilted plate takes the ray's angles in its
  // own frame, turned from the system's by this rotation (rows i, columns j).
  bool tilted = false;
  std::array<std::array<double, 3>, 3> rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};
SavartPlate loadSavartPlate(const OpticsDataSet& optics);
// The same plate of another crystal or at another wavelength: its indices no and ne, the
// wavelength in mm. With the data set's own indices and wavelength it is loadSavartPlate's.
SavartPlate loadSavartPlate(const OpticsDataSet& optics, double no, double ne, double wavelength);

// The phase difference of the two rays the plate makes of a ray with these angles.
double plateRetardance(const SavartPlate& plate, const PlateAngles& angles);

// The phase difference of the ray's direction in front of the plate; the weight is
// multiplied by sin^2(delta / 2) (at least the intensity floor) as a 32-bit float.
double savartPlatePhase(const SavartPlate& plate, const RayState& ray, float& weight);

}  // namespace pk
