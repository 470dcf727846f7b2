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

class RayBatch {
 public:
  explicit RayBatch(const TracePlan& plan, LanePath path = LanePath::Widest);
  RayBatch(TracePlan&&, LanePath = LanePath::Widest) = delete;  // keeps a reference to the plan

  // Lane l starts as this ray with this weight.
  void start(int lane, const RayState& ray, float weight) {
    lanes_.set(lane, ray);
    weights_[lane] = weight;
  }
  // Traces lanes 0 .. count - 1 (count at most kRayBatch).
  void trace(int count, bool withPlate);
  RayState ray(int lane) const { return lanes_.ray(lane); }
  float weight(int lane) const { return weights_[lane]; }
  // Lane l's result; its return-pass losses go to report first, in their order.
  TraceResult finish(int lane, ReturnPassReport* report) const;

 private:
  const TracePlan& plan_;
  bool avx2_;
  bool oneByOne_;
  RayLanes lanes_;
  float weights_[kRayBatch] = {};
  TraceResult results_[kRayBatch];
  std::vector<int16_t> losses_;  // per lane: the return-pass statuses that lost the ray
  int lossCount_[kRayBatch] = {};
};

}  // namespace pk
