#pragma once
// The batch engine of the trace: rays traced side by side in vector lanes. Only the trace
// (bundle_trace.cpp, surface_trace.cpp, vector_lanes.*) and its tests see it.
#include <cstdint>
#include <vector>

#include "core/trace_plan.h"

namespace pk {

// Rays traced side by side in vector lanes, one array per quantity: the processor works on
// four rays in one instruction and overlaps the independent chains of the others. The
// outcome of each lane, with its return-pass losses, is taken afterwards in lane order.
inline constexpr int kRayBatch = 64;

// The rays as the vector steps see them: one array per coordinate, whole vectors of four
// lanes each, and the step's intermediate values of every lane.
struct RayLanes {
  alignas(32) double P1[kRayBatch];
  alignas(32) double P2[kRayBatch];
  alignas(32) double P3[kRayBatch];
  alignas(32) double D1[kRayBatch];
  alignas(32) double D2[kRayBatch];
  alignas(32) double D3[kRayBatch];
  alignas(32) double B[kRayBatch];
  alignas(32) double H[kRayBatch];
  alignas(32) double Q[kRayBatch];
  alignas(32) double t[kRayBatch];
  alignas(32) double G[kRayBatch];
  alignas(32) double k[kRayBatch];
  RayState ray(int l) const { return {P1[l], P2[l], P3[l], D1[l], D2[l], D3[l]}; }
  // Lane l as this ray.
  void set(int l, const RayState& ray) {
    P1[l] = ray.P1;
    P2[l] = ray.P2;
    P3[l] = ray.P3;
    D1[l] = ray.D1;
    D2[l] = ray.D2;
    D3[l] = ray.D3;
  }
};

// The plate's quantities of every lane, one array each: the angles and the phase difference
// that the lanes keep, and the values the plate's stages hand on to one another.
struct PlateLanes {
  alignas(32) double s[kRayBatch];
  alignas(32) double cosPsi[kRayBatch];
  alignas(32) double sinPsi[kRayBatch];
  alignas(32) double delta[kRayBatch];
  alignas(32) double x[kRayBatch];  // the direction in the plate's frame
  alignas(32) double y[kRayBatch];
  alignas(32) double z[kRayBatch];
  alignas(32) double theta[kRayBatch];
  alignas(32) double phi[kRayBatch];
  bool measured = false;  // the lanes stood in front of the plate: their angles are set
  bool reached = false;   // and they passed it with its phase: their phase differences are set
};

class RayBatch {
 public:
  explicit RayBatch(const TracePlan& plan, LanePath path = LanePath::Widest);
  RayBatch(TracePlan&&, LanePath = LanePath::Widest) = delete;  // keeps a reference to the plan

  // Lane l starts as this ray with this weight.
  void start(int lane, const RayState& ray, float weight) {
    lanes_.set(lane, ray);
    weights_[lane] = weight;
  }
  // Lanes lane .. lane + count - 1 start parallel to the axis at (x[k] scale, y[k] scale),
  // k = 0 .. count - 1, with this weight.
  void startAlongAxis(int lane, int count, const double* x, const double* y, double scale,
                      float weight) {
    for (int k = 0; k < count; ++k) {
      RayState ray;
      ray.P1 = x[k] * scale;
      ray.P2 = y[k] * scale;
      start(lane + k, ray, weight);
    }
  }
  // Traces lanes 0 .. count - 1 (count at most kRayBatch).
  void trace(int count, bool withPlate);
  RayState ray(int lane) const { return lanes_.ray(lane); }
  float weight(int lane) const { return weights_[lane]; }
  // The landing points of the first `count` lanes as the data fields hold them.
  void storeLandings(int count, float* x, float* y) const;
  // The parts of lane l's result, for a whole batch taken at once.
  SurfaceOverlap overlap(int lane) const { return results_[lane].overlap; }
  int16_t firstFailure(int lane) const { return results_[lane].firstFailure; }
  bool plateReached() const { return plate_.reached; }
  double delta(int lane) const { return plate_.reached ? plate_.delta[lane] : 0; }
  PlateAngles plateAngles(int lane) const {
    if (!plate_.measured) return {};
    return {plate_.s[lane], plate_.cosPsi[lane], plate_.sinPsi[lane]};
  }
  int lossCount(int lane) const { return lossCount_[lane]; }
  // Lane l's return-pass losses, in their order, after those already in losses.
  void appendLosses(int lane, std::vector<int16_t>& losses) const {
    const int16_t* first = lossesOf(lane);
    losses.insert(losses.end(), first, first + lossCount_[lane]);
  }

 private:
  const int16_t* lossesOf(int lane) const { return losses_.data() + lane * plan_.backward.size(); }
  void keepPlateOf(int lane, const TraceResult& result);

  const TracePlan& plan_;
  bool avx2_;
  bool oneByOne_;
  RayLanes lanes_;
  float weights_[kRayBatch] = {};
  TraceResult results_[kRayBatch];  // the plate's results stay in plate_
  PlateLanes plate_;
  std::vector<int16_t> losses_;  // per lane: the return-pass statuses that lost the ray
  int lossCount_[kRayBatch] = {};
};

}  // namespace pk
