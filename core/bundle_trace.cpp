#include "core/bundle_trace.h"

#include <cmath>

#include "base/angles.h"

namespace pk {
namespace {

RayState startingRay(double phi, double rk) {
  RayState ray;
  ray.P1 = std::cos(phi) * rk;
  ray.P2 = std::sin(phi) * rk;
  return ray;
}

// Collects the return-pass losses of the ray being finished.
class LossList : public ReturnPassReport {
 public:
  explicit LossList(std::vector<int16_t>& losses) : losses_(losses) {}
  void rayLost(int16_t status) override { losses_.push_back(status); }

 private:
  std::vector<int16_t>& losses_;
};

class BundleRecorder {
 public:
  BundleRecorder(TracedBundle& bundle, int32_t totalRays) : bundle_(bundle) {
    const auto n = static_cast<size_t>(totalRays);
    for (auto* v : {&bundle.x, &bundle.y, &bundle.weight, &bundle.delta}) v->reserve(n);
    bundle.plateReached.reserve(n);
    bundle.firstFailure.reserve(n);
    bundle.lossStart.reserve(n + 1);
    bundle.lossStart.push_back(0);
  }

  // False, and the trace ends, at the first overlap.
  bool keep(const TraceResult& result, const RayState& ray, float weight) {
    if (result.overlap.surface != 0) {
      bundle_.overlap = result.overlap;
      const auto first = bundle_.losses.begin() + bundle_.lossStart.back();
      bundle_.overlapRayLosses.assign(first, bundle_.losses.end());
      bundle_.losses.erase(first, bundle_.losses.end());
      return false;
    }
    bundle_.x.push_back(storedCoordinate(ray.P1));
    bundle_.y.push_back(storedCoordinate(ray.P2));
    bundle_.weight.push_back(weight);
    bundle_.delta.push_back(result.plateReached ? static_cast<float>(result.delta) : 0.0f);
    bundle_.plateReached.push_back(result.plateReached ? 1 : 0);
    bundle_.firstFailure.push_back(result.firstFailure);
    bundle_.lossStart.push_back(static_cast<int32_t>(bundle_.losses.size()));
    ++bundle_.rayCount;
    return true;
  }

 private:
  TracedBundle& bundle_;
};

}  // namespace

std::vector<int32_t> lastRayOfRing(const BundleGrid& grid) {
  std::vector<int32_t> last(static_cast<size_t>(grid.ringCount) + 1, 0);
  int32_t rays = 0;
  for (int k = 1; k <= grid.ringCount; ++k) {
    rays += grid.pointsPerRing[k];
    last[k] = rays;
  }
  return last;
}

std::vector<float> startingWeights(const BundleGrid& grid) {
  std::vector<float> weights;
  weights.reserve(static_cast<size_t>(grid.totalRays));
  for (int k = 1; k <= grid.ringCount; ++k) {
    weights.insert(weights.end(), static_cast<size_t>(grid.pointsPerRing[k]),
                   ringRayWeight(grid, k));
  }
  weights.push_back(kCentralRayWeight);
  return weights;
}

TracedBundle traceBundle(const TracePlan& plan, const BundleGrid& grid) {
  TracedBundle bundle;
  BundleRecorder recorder(bundle, grid.totalRays);
  LossList report(bundle.losses);
  RayBatch batch(plan);
  for (int k = 1; k <= grid.ringCount; ++k) {
    const int16_t points = grid.pointsPerRing[k];
    const double rk = std::sqrt(static_cast<double>(k) / grid.ringCount) * grid.bundleRadius;
    const double beta = kTwoPi / points;
    const float weight = ringRayWeight(grid, k);
    int j = 1;
    for (; j + kRayBatch - 1 <= points; j += kRayBatch) {
      for (int l = 0; l < kRayBatch; ++l) {
        batch.rays[l] = startingRay((j + l) * beta, rk);
        batch.weights[l] = weight;
      }
      batch.trace(true);
      for (int l = 0; l < kRayBatch; ++l) {
        const TraceResult result = batch.finish(l, &report);
        if (!recorder.keep(result, batch.rays[l], batch.weights[l])) return bundle;
      }
    }
    for (; j <= points; ++j) {
      RayState ray = startingRay(j * beta, rk);
      float rayWeight = weight;
      const TraceResult result = traceRay(plan, ray, rayWeight, true, &report);
      if (!recorder.keep(result, ray, rayWeight)) return bundle;
    }
  }
  RayState central;
  float centralWeight = kCentralRayWeight;
  const TraceResult result = traceRay(plan, central, centralWeight, false, &report);
  recorder.keep(result, central, centralWeight);
  return bundle;
}

}  // namespace pk
