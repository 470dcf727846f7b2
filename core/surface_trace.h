#pragma once
// The surface-by-surface ray trace: one vector method for spherical and plane surfaces with
// a tilted axis, the reflection at the mirror, the return pass, the system surfaces and the
// phase difference of the Savart plate.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/angles.h"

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
inline constexpr float kCentralRayWeight = 3e-28f;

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

// A ray's direction in the plate's frame as the phase difference needs it: the sine of its
// angle against the plate normal and the cosine and sine of its azimuth turned to the
// crystal's axes. They depend on the ray alone, not on the crystal or the wavelength.
struct PlateAngles {
  double s = 0, cosPsi = 0, sinPsi = 0;
};
// The phase difference of the two rays the plate makes of a ray with these angles.
double plateRetardance(const SavartPlate& plate, const PlateAngles& angles);

// The phase difference of the ray's direction in front of the plate; the weight is
// multiplied by sin^2(delta / 2) (at least the intensity floor) as a 32-bit float.
double savartPlatePhase(const SavartPlate& plate, const RayState& ray, float& weight);

// Every surface constant of one run, loaded once before the first ray.
struct TracePlan {
  int16_t reflectingSurface = 0;      // m
  int16_t lastReturnSurface = 0;      // the return pass runs m - 1 down to this one
  int16_t firstSystemSurface = 0;     // n - 8
  std::vector<SurfaceStep> forward;   // surfaces 1 .. m
  std::vector<SurfaceStep> backward;  // surfaces m - 1 down to lastReturnSurface
  std::vector<SurfaceStep> system;    // surfaces n - 8 .. n
  int plateStep = -1;  // index into system in front of which the plate acts, -1: none
  SavartPlate plate;
};
TracePlan loadTracePlan(const OpticsDataSet& optics, int16_t reflectingSurface);

// A status 2 in the forward or return pass: an error in the optics data set.
struct SurfaceOverlap {
  int16_t surface = 0;  // 0: none
  bool returnPass = false;
};

struct TraceResult {
  SurfaceOverlap overlap;
  bool plateReached = false;
  double delta = 0;  // the phase difference, when the plate was reached
  // The ray's angles where the plate stands, also when it was traced without the plate.
  PlateAngles plateAngles;
  int16_t firstFailure = 0;  // the status of the first step that failed, 0 when none did
};

// Told of every lost ray of the return pass (its status), in the order they happen.
class ReturnPassReport {
 public:
  virtual ~ReturnPassReport() = default;
  virtual void rayLost(int16_t status) = 0;
};

// Traces one ray from its start to the receiver surface. A lost ray ends with weight 0
// and is traced on with its unrefracted direction; after an overlap nothing more is
// reported. A ray whose landing point is not finite counts as lost.
TraceResult traceRay(const TracePlan& plan, RayState& ray, float& weight, bool withPlate,
                     ReturnPassReport* report);

// Which code traces a batch of rays. Every path gives each ray exactly the bits traceRay
// gives it alone: the widest vector lanes the processor has (AVX2 where it has them, else
// the portable lanes), the portable lanes on any processor, or each ray on its own through
// traceRay, the plain reference.
enum class LanePath { Widest, Portable, OneRay };

// Whether the widest lanes of this processor are AVX2 lanes.
bool hasAvx2Lanes();

// Rays traced side by side in vector lanes, one array per quantity: the processor works on
// four rays in one instruction and overlaps the independent chains of the others. The
// outcome of each lane, with its return-pass losses, is taken afterwards in lane order.
inline constexpr int kRayBatch = 64;

class RayBatch {
 public:
  explicit RayBatch(const TracePlan& plan, LanePath path = LanePath::Widest);
  RayBatch(TracePlan&&, LanePath = LanePath::Widest) = delete;  // keeps a reference to the plan

  // Lane l starts as this ray with this weight.
  void start(int lane, const RayState& ray, float weight) {
    lanes_.P1[lane] = ray.P1;
    lanes_.P2[lane] = ray.P2;
    lanes_.P3[lane] = ray.P3;
    lanes_.D1[lane] = ray.D1;
    lanes_.D2[lane] = ray.D2;
    lanes_.D3[lane] = ray.D3;
    weights_[lane] = weight;
  }
  // Traces lanes 0 .. count - 1 (count at most kRayBatch).
  void trace(int count, bool withPlate);
  RayState ray(int lane) const { return lanes_.ray(lane); }
  float weight(int lane) const { return weights_[lane]; }
  // Lane l's result; its return-pass losses go to report first, in their order.
  TraceResult finish(int lane, ReturnPassReport* report) const;

  // The rays as the vector steps see them: one array per coordinate, whole vectors of four
  // lanes each, and the step's intermediate values of every lane.
  struct Lanes {
    alignas(32) double P1[kRayBatch];
    alignas(32) double P2[kRayBatch];
    alignas(32) double P3[kRayBatch];
    alignas(32) double D1[kRayBatch];
    alignas(32) double D2[kRayBatch];
    alignas(32) double D3[kRayBatch];
    alignas(32) double Q[kRayBatch];
    alignas(32) double q[kRayBatch];
    alignas(32) double t[kRayBatch];
    RayState ray(int l) const { return {P1[l], P2[l], P3[l], D1[l], D2[l], D3[l]}; }
  };

 private:
  const TracePlan& plan_;
  bool avx2_;
  bool oneByOne_;
  Lanes lanes_;
  float weights_[kRayBatch] = {};
  TraceResult results_[kRayBatch];
  std::vector<int16_t> losses_;  // per lane: the return-pass statuses that lost the ray
  int lossCount_[kRayBatch] = {};
};

// A landing coordinate as the data fields hold it: the nearest 32-bit float, kept finite
// (beyond the float range the largest float of that sign).
inline float storedCoordinate(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<float>(
      std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

}  // namespace pk
