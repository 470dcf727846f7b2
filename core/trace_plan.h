#pragma once
// The trace of one ray through a run's surfaces: the surface constants loaded once, the forward
// pass to the mirror, the return pass, the system surfaces and the plate.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/surface_step.h"
#include "core/trace_outcome.h"

namespace pk {

struct OpticsDataSet;

// The weight the central ray starts with.
inline constexpr float kCentralRayWeight = 3e-28f;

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

// A landing coordinate as the data fields hold it: the nearest 32-bit float, kept finite
// (beyond the float range the largest float of that sign).
inline float storedCoordinate(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<float>(
      std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

}  // namespace pk
