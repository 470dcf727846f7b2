#include "core/surface_trace.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/optics_data_set.h"

namespace pk {

double guardedAcos(double x) {
  if (x <= -1) return kPi;
  if (x >= 1) return 0;
  return std::acos(x);
}

double guardedAtan2(double y, double x) {
  if (x == 0 && y == 0) return 0;
  // A negative zero y on the negative x axis is still the angle pi, not -pi.
  if (y == 0 && x < 0) return std::atan2(0.0, x);
  return std::atan2(y, x);
}

SurfaceStep loadForwardStep(const OpticsDataSet& optics, int i) {
  const double tilt = optics.dezentr[i][1];
  const double azimuth = optics.dezentr[i][2];
  SurfaceStep step;
  step.N1 = std::sin(tilt) * std::cos(azimuth);
  step.N2 = std::sin(tilt) * std::sin(azimuth);
  step.N3 = std::cos(tilt);
  step.d = optics.sa[i];
  step.c = optics.r[i];
  step.mu = optics.bz[i] / optics.bz[i + 1];
  step.A2 = 4 * optics.fh[i];
  return step;
}

SurfaceStep loadBackwardStep(const OpticsDataSet& optics, int i) {
  const double tilt = optics.dezentr[i][1];
  const double azimuth = optics.dezentr[i][2];
  SurfaceStep step;
  step.c = -optics.r[i];
  step.mu = optics.bz[i + 1] / optics.bz[i];
  step.A2 = 4 * optics.fh[i];
  step.d = optics.sa[i + 1];
  step.N1 = -(std::sin(tilt) * std::cos(azimuth));
  step.N2 = -(std::sin(tilt) * std::sin(azimuth));
  step.N3 = std::cos(tilt);
  return step;
}

namespace {

// The steps work on L rays side by side: every formula runs for each lane in turn, so that
// the processor overlaps the independent chains. Each lane's arithmetic is exactly that of
// a single ray; a failed step leaves its lane as the single step would (transferred, moved
// onto the surface from status 3 on, never refracted).
template <int L, bool kReflect>
inline void stepLanes(RayState* rays, const SurfaceStep& s, int16_t* status) {
  double q[L], Q[L], t[L];
  for (int l = 0; l < L; ++l) {
    RayState& ray = rays[l];
    ray.P1 = ray.P1 + ray.D1 * s.d;
    ray.P2 = ray.P2 + ray.D2 * s.d;
    ray.P3 = ray.P3 + (ray.D3 - 1) * s.d;
    const double a = dot3(ray.D1, ray.D2, ray.D3, s.N1, s.N2, s.N3);
    const double b = dot3(ray.D1, ray.D2, ray.D3, ray.P1, ray.P2, ray.P3);
    const double B = a - b * s.c;
    const double e = dot3(ray.P1, ray.P2, ray.P3, ray.P1, ray.P2, ray.P3);
    const double g = dot3(s.N1, s.N2, s.N3, ray.P1, ray.P2, ray.P3);
    const double H = e * s.c - 2 * g;
    Q[l] = B * B - H * s.c;
    // q is the cosine of the angle of incidence; it is used only where Q >= 0.
    q[l] = std::sqrt(Q[l] < 0 ? 0 : Q[l]);
    t[l] = H / (B + q[l]);
  }
  for (int l = 0; l < L; ++l) {
    RayState& ray = rays[l];
    // B + q = 0 (a plane met from behind, for one) gives no finite t: the ray misses.
    if (Q[l] < 0 || !std::isfinite(t[l])) {
      status[l] = kMissed;
      continue;
    }
    if (t[l] + s.d < 0) {
      status[l] = kOverlap;
      continue;
    }
    ray.P1 = ray.P1 + t[l] * ray.D1;
    ray.P2 = ray.P2 + t[l] * ray.D2;
    ray.P3 = ray.P3 + t[l] * ray.D3;
    status[l] = ray.P1 * ray.P1 + ray.P2 * ray.P2 > s.A2 ? kVignetted : kPassed;
  }
  for (int l = 0; l < L; ++l) {
    if (status[l] != kPassed) continue;
    RayState& ray = rays[l];
    const double nu1 = s.N1 - ray.P1 * s.c;
    const double nu2 = s.N2 - ray.P2 * s.c;
    const double nu3 = s.N3 - ray.P3 * s.c;
    if (kReflect) {
      const double sigma = dot3(nu1, nu2, nu3, ray.D1, ray.D2, ray.D3);
      ray.D1 = ray.D1 - 2 * sigma * nu1;
      ray.D2 = ray.D2 - 2 * sigma * nu2;
      ray.D3 = ray.D3 - 2 * sigma * nu3;
      // Mirror the frame at the vertex plane so that the axis again points along the light.
      ray.D3 = -ray.D3;
      ray.P3 = -ray.P3;
      continue;
    }
    const double G = 1 - s.mu * s.mu * (1 - Q[l]);
    if (G < 0) {
      status[l] = kTotalInternalReflection;
      continue;
    }
    const double k = q[l] * s.mu - std::sqrt(G);
    ray.D1 = ray.D1 * s.mu - k * nu1;
    ray.D2 = ray.D2 * s.mu - k * nu2;
    ray.D3 = ray.D3 * s.mu - k * nu3;
  }
}

// The three passes for L rays. A lane ends its events at its first overlap; each loss of
// the return pass goes to lost(lane, status) while the lane is still going.
template <int L, typename ReturnLoss>
void traceLanes(const TracePlan& plan, RayState* rays, float* weights, bool withPlate,
                TraceResult* results, ReturnLoss&& lost) {
  int16_t status[L];
  const auto going = [&](int l) { return results[l].overlap.surface == 0; };
  const auto noteFailure = [&](int l) {
    if (results[l].firstFailure == kPassed) results[l].firstFailure = status[l];
  };
  const int m = plan.reflectingSurface;
  for (int i = 1; i <= m; ++i) {
    if (i < m) {
      stepLanes<L, false>(rays, plan.forward[i - 1], status);
    } else {
      stepLanes<L, true>(rays, plan.forward[i - 1], status);
    }
    for (int l = 0; l < L; ++l) {
      if (status[l] == kPassed) continue;
      weights[l] = 0;
      noteFailure(l);
      if (status[l] == kOverlap && going(l)) {
        results[l].overlap = SurfaceOverlap{static_cast<int16_t>(i), false};
      }
    }
  }
  int i = m - 1;
  for (const SurfaceStep& step : plan.backward) {
    stepLanes<L, false>(rays, step, status);
    for (int l = 0; l < L; ++l) {
      if (status[l] == kPassed) continue;
      weights[l] = 0;
      noteFailure(l);
      if (!going(l)) continue;
      lost(l, status[l]);
      if (status[l] == kOverlap) results[l].overlap = SurfaceOverlap{static_cast<int16_t>(i), true};
    }
    --i;
  }
  const int systemSteps = static_cast<int>(plan.system.size());
  for (int s = 0; s < systemSteps; ++s) {
    if (withPlate && s == plan.plateStep) {
      for (int l = 0; l < L; ++l) {
        results[l].plateReached = true;
        results[l].delta = savartPlatePhase(plan.plate, rays[l], weights[l]);
        // A crystal index that gives no real phase makes the ray lost.
        if (!std::isfinite(results[l].delta)) {
          results[l].delta = 0;
          weights[l] = 0;
        }
      }
    }
    stepLanes<L, false>(rays, plan.system[s], status);
    for (int l = 0; l < L; ++l) {
      if (status[l] == kPassed) continue;
      weights[l] = 0;
      noteFailure(l);
    }
  }
  for (int l = 0; l < L; ++l) {
    if (!std::isfinite(rays[l].P1) || !std::isfinite(rays[l].P2)) weights[l] = 0;
  }
}

}  // namespace

int16_t refractAtSurface(RayState& ray, const SurfaceStep& step) {
  int16_t status;
  stepLanes<1, false>(&ray, step, &status);
  return status;
}

int16_t reflectAtSurface(RayState& ray, const SurfaceStep& step) {
  int16_t status;
  stepLanes<1, true>(&ray, step, &status);
  return status;
}

namespace {

// The rotation by the tilt about u = (-sin azimuth, cos azimuth, 0), the axis that turns
// (0, 0, 1) into the plate normal: I + sin(tilt) K + (1 - cos(tilt)) K^2, K the
// cross-product matrix of u. Every sum runs left to right, entry by entry, so that every
// run gives the same bits: rays close to the normal feel the last ulp of their angles.
std::array<std::array<double, 3>, 3> plateRotation(double tilt, double azimuth) {
  const double u1 = -std::sin(azimuth), u2 = std::cos(azimuth), u3 = 0;
  const double K[3][3] = {{0, -u3, u2}, {u3, 0, -u1}, {-u2, u1, 0}};
  const double sinTilt = std::sin(tilt);
  const double oneMinusCosTilt = 1 - std::cos(tilt);
  std::array<std::array<double, 3>, 3> R{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double K2 = K[i][0] * K[0][j] + K[i][1] * K[1][j] + K[i][2] * K[2][j];
      R[i][j] = (i == j ? 1.0 : 0.0) + sinTilt * K[i][j] + oneMinusCosTilt * K2;
    }
  }
  return R;
}

struct PlateAngles {
  double theta;  // against the plate normal
  double phi;    // the azimuth about it, in (-pi, pi]
};

// The ray's angles in the plate's frame, D' = R^T D; an untilted plate's frame is the
// system's.
PlateAngles rayAnglesInPlate(const SavartPlate& plate, const RayState& ray) {
  if (!plate.tilted) {
    return {guardedAcos(dot3(ray.D1, ray.D2, ray.D3, plate.N1, plate.N2, plate.N3)),
            guardedAtan2(ray.D2, ray.D1)};
  }
  const auto& R = plate.rotation;
  double d[3];
  for (int j = 0; j < 3; ++j) d[j] = dot3(R[0][j], R[1][j], R[2][j], ray.D1, ray.D2, ray.D3);
  return {guardedAcos(d[2]), guardedAtan2(d[1], d[0])};
}

}  // namespace

SavartPlate loadSavartPlate(const OpticsDataSet& optics) {
  SavartPlate plate;
  const int p = optics.savartSurface;
  plate.surface = optics.savartSurface;
  const double tilt = optics.dezentr[p][1];
  const double azimuth = optics.dezentr[p][2];
  plate.N1 = std::sin(tilt) * std::cos(azimuth);
  plate.N2 = std::sin(tilt) * std::sin(azimuth);
  plate.N3 = std::cos(tilt);
  plate.tilted = tilt != 0;
  if (plate.tilted) plate.rotation = plateRotation(tilt, azimuth);
  const double no = optics.ordinaryIndex;
  const double ne = optics.extraordinaryIndex;
  plate.A = (no * no - ne * ne) / (no * no + ne * ne);
  plate.B = no * ne / std::sqrt((no * no + ne * ne) / 2);
  plate.neSquared = ne * ne;
  plate.phaseFactor = optics.sa[p + 1] * kPi / optics.wavelength;
  return plate;
}

double savartPlatePhase(const SavartPlate& plate, const RayState& ray, float& weight) {
  const PlateAngles angles = rayAnglesInPlate(plate, ray);
  const double theta = angles.theta;
  double phi = angles.phi;
  if (phi < 0) phi = phi + kTwoPi;
  const double psi = phi + kSavartAzimuthOffset;
  const double s = std::sin(theta);
  const double cosPsi = std::cos(psi);
  const double sinPsi = std::sin(psi);
  const double sRatio = s * s / plate.neSquared;
  const double R1 = std::sqrt(1 - sRatio * (1 - plate.A * (cosPsi * cosPsi)));
  const double R2 = std::sqrt(1 - sRatio * (1 - plate.A * (sinPsi * sinPsi)));
  const double delta = plate.phaseFactor * (plate.A * s * (cosPsi + sinPsi) + plate.B * (R1 - R2));
  const double halfSine = std::sin(delta / 2);
  double I = halfSine * halfSine;
  if (I < kIntensityFloor) I = kIntensityFloor;
  weight = static_cast<float>(weight * I);
  return delta;
}

TracePlan loadTracePlan(const OpticsDataSet& optics, int16_t reflectingSurface) {
  TracePlan plan;
  const int m = reflectingSurface;
  const int n = optics.surfaceCount;
  plan.reflectingSurface = reflectingSurface;
  // A loaded data set may bring any focusing objective; the return pass never goes
  // beyond surface 1.
  plan.lastReturnSurface = static_cast<int16_t>(std::max(optics.focusLastSurface + 1, 1));
  plan.firstSystemSurface = static_cast<int16_t>(n - 8);
  for (int i = 1; i <= m; ++i) plan.forward.push_back(loadForwardStep(optics, i));
  for (int i = m - 1; i >= plan.lastReturnSurface; --i) {
    plan.backward.push_back(loadBackwardStep(optics, i));
  }
  for (int i = n - 8; i <= n; ++i) plan.system.push_back(loadForwardStep(optics, i));
  // The plate needs the surface behind it for its thickness.
  if (optics.savartSurface >= n - 8 && optics.savartSurface < n) {
    plan.plateStep = optics.savartSurface - (n - 8);
    plan.plate = loadSavartPlate(optics);
  }
  return plan;
}

TraceResult traceRay(const TracePlan& plan, RayState& ray, float& weight, bool withPlate,
                     ReturnPassReport* report) {
  TraceResult result;
  traceLanes<1>(plan, &ray, &weight, withPlate, &result, [&](int, int16_t status) {
    if (report) report->rayLost(status);
  });
  return result;
}

RayBatch::RayBatch(const TracePlan& plan)
    : plan_(plan), losses_(plan.backward.size() * kRayBatch) {}

void RayBatch::trace(bool withPlate) {
  const size_t steps = plan_.backward.size();
  for (int l = 0; l < kRayBatch; ++l) {
    results_[l] = TraceResult{};
    lossCount_[l] = 0;
  }
  traceLanes<kRayBatch>(plan_, rays, weights, withPlate, results_, [&](int l, int16_t status) {
    losses_[l * steps + lossCount_[l]++] = status;
  });
}

TraceResult RayBatch::finish(int lane, ReturnPassReport* report) const {
  if (report) {
    const size_t first = lane * plan_.backward.size();
    for (int k = 0; k < lossCount_[lane]; ++k) report->rayLost(losses_[first + k]);
  }
  return results_[lane];
}

float storedCoordinate(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<float>(
      std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

}  // namespace pk
