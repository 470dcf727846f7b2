#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/optics_data_set.h"
#include "core/ray_batch.h"
#include "core/vector_lanes.h"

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
  const double tilt = optics.dezentr[i].tilt;
  const double azimuth = optics.dezentr[i].azimuth;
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
  const double tilt = optics.dezentr[i].tilt;
  const double azimuth = optics.dezentr[i].azimuth;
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

// A ray on its way through the plate's formulas, stage by stage.
struct PlatePassage {
  double d[3];   // the direction in the plate's frame
  double theta;  // against the plate normal
  double phi;    // the azimuth about it, in (-pi, pi]
  PlateAngles angles;
};

// The ray's direction in the plate's frame, D' = R^T D. An untilted plate's frame is the
// system's; its angle against the normal takes the product with the normal.
void directionInPlate(const SavartPlate& plate, const RayState& ray, PlatePassage& p) {
  if (!plate.tilted) {
    p.d[0] = ray.D1;
    p.d[1] = ray.D2;
    p.d[2] = dot3(ray.D1, ray.D2, ray.D3, plate.N1, plate.N2, plate.N3);
    return;
  }
  const auto& R = plate.rotation;
  for (int j = 0; j < 3; ++j) p.d[j] = dot3(R[0][j], R[1][j], R[2][j], ray.D1, ray.D2, ray.D3);
}

// The azimuth taken from 0 to 2 pi, turned to the crystal's axes: its cosine and sine.
void crystalAzimuth(PlatePassage& p) {
  double phi = p.phi;
  if (phi < 0) phi = phi + kTwoPi;
  const double psi = phi + kSavartAzimuthOffset;
  p.angles.cosPsi = std::cos(psi);
  p.angles.sinPsi = std::sin(psi);
}

}  // namespace

double plateRetardance(const SavartPlate& plate, const PlateAngles& angles) {
  const double s = angles.s, cosPsi = angles.cosPsi, sinPsi = angles.sinPsi;
  const double sRatio = s * s / plate.neSquared;
  const double R1 = std::sqrt(1 - sRatio * (1 - plate.A * (cosPsi * cosPsi)));
  const double R2 = std::sqrt(1 - sRatio * (1 - plate.A * (sinPsi * sinPsi)));
  return plate.phaseFactor * (plate.A * s * (cosPsi + sinPsi) + plate.B * (R1 - R2));
}

namespace {

// The weight times sin^2(delta / 2), at least the intensity floor, as a 32-bit float.
void weighByPhase(double delta, float& weight) {
  const double halfSine = std::sin(delta / 2);
  double I = halfSine * halfSine;
  if (I < kIntensityFloor) I = kIntensityFloor;
  weight = static_cast<float>(weight * I);
}

}  // namespace

SavartPlate loadSavartPlate(const OpticsDataSet& optics) {
  return loadSavartPlate(optics, optics.ordinaryIndex, optics.extraordinaryIndex,
                         optics.wavelength);
}

SavartPlate loadSavartPlate(const OpticsDataSet& optics, double no, double ne, double wavelength) {
  SavartPlate plate;
  const int p = optics.savartSurface;
  plate.surface = optics.savartSurface;
  const double tilt = optics.dezentr[p].tilt;
  const double azimuth = optics.dezentr[p].azimuth;
  plate.N1 = std::sin(tilt) * std::cos(azimuth);
  plate.N2 = std::sin(tilt) * std::sin(azimuth);
  plate.N3 = std::cos(tilt);
  plate.tilted = tilt != 0;
  if (plate.tilted) plate.rotation = plateRotation(tilt, azimuth);
  plate.A = (no * no - ne * ne) / (no * no + ne * ne);
  plate.B = no * ne / std::sqrt((no * no + ne * ne) / 2);
  plate.neSquared = ne * ne;
  plate.phaseFactor = optics.sa[p + 1] * kPi / wavelength;
  return plate;
}

namespace {

// The ray's angles where the plate stands. The plate lanes (plate_lanes.inc) follow this line
// by line.
PlateAngles measurePlateAngles(const SavartPlate& plate, const RayState& ray) {
  PlatePassage p;
  directionInPlate(plate, ray, p);
  p.theta = guardedAcos(p.d[2]);
  p.phi = guardedAtan2(p.d[1], p.d[0]);
  p.angles.s = std::sin(p.theta);
  crystalAzimuth(p);
  return p.angles;
}

}  // namespace

double savartPlatePhase(const SavartPlate& plate, const RayState& ray, float& weight) {
  const double delta = plateRetardance(plate, measurePlateAngles(plate, ray));
  weighByPhase(delta, weight);
  return delta;
}

namespace {

// One step on one ray. A failed step leaves the ray transferred, moved onto the surface from
// status 3 on, never refracted. The lane steps (surface_lanes.inc) follow this line by line.
template <bool kReflect>
int16_t stepRay(RayState& ray, const SurfaceStep& s) {
  ray.P1 = ray.P1 + ray.D1 * s.d;
  ray.P2 = ray.P2 + ray.D2 * s.d;
  ray.P3 = ray.P3 + (ray.D3 - 1) * s.d;
  const double a = dot3(ray.D1, ray.D2, ray.D3, s.N1, s.N2, s.N3);
  const double b = dot3(ray.D1, ray.D2, ray.D3, ray.P1, ray.P2, ray.P3);
  const double B = a - b * s.c;
  const double e = dot3(ray.P1, ray.P2, ray.P3, ray.P1, ray.P2, ray.P3);
  const double g = dot3(s.N1, s.N2, s.N3, ray.P1, ray.P2, ray.P3);
  const double H = e * s.c - 2 * g;
  const double Q = B * B - H * s.c;
  // q is the cosine of the angle of incidence; it is used only where Q >= 0.
  const double q = std::sqrt(Q < 0 ? 0 : Q);
  const double t = H / (B + q);
  // B + q = 0 (a plane met from behind, for one) gives no finite t: the ray misses.
  if (Q < 0 || !std::isfinite(t)) return kMissed;
  if (t + s.d < 0) return kOverlap;
  ray.P1 = ray.P1 + t * ray.D1;
  ray.P2 = ray.P2 + t * ray.D2;
  ray.P3 = ray.P3 + t * ray.D3;
  if (ray.P1 * ray.P1 + ray.P2 * ray.P2 > s.A2) return kVignetted;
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
    return kPassed;
  }
  const double G = 1 - s.mu * s.mu * (1 - Q);
  if (G < 0) return kTotalInternalReflection;
  const double k = q * s.mu - std::sqrt(G);
  ray.D1 = ray.D1 * s.mu - k * nu1;
  ray.D2 = ray.D2 * s.mu - k * nu2;
  ray.D3 = ray.D3 * s.mu - k * nu3;
  return kPassed;
}

// A single ray as a set of one lane.
struct SingleLane {
  RayState& ray;
  int count() const { return 1; }
  bool step(const SurfaceStep& s, bool reflect, int16_t* status) {
    status[0] = reflect ? stepRay<true>(ray, s) : stepRay<false>(ray, s);
    return status[0] != kPassed;
  }
  RayState rayOf(int) const { return ray; }
  // The plate with the ray's measured angles. A crystal index that gives no real phase makes
  // the ray lost.
  void passPlate(const SavartPlate& plate, bool withPlate, float* weight, TraceResult* result) {
    result->plateAngles = measurePlateAngles(plate, ray);
    if (!withPlate) return;
    result->delta = plateRetardance(plate, result->plateAngles);
    result->plateReached = true;
    weighByPhase(result->delta, *weight);
    if (!std::isfinite(result->delta)) {
      result->delta = 0;
      *weight = 0;
    }
  }
};

// The three passes for a set of lanes. A lane ends its events at its first overlap; each loss
// of the return pass goes to lost(lane, status) while the lane is still going.
template <typename LaneSet, typename ReturnLoss>
void tracePasses(const TracePlan& plan, LaneSet& lanes, float* weights, bool withPlate,
                 TraceResult* results, ReturnLoss&& lost) {
  const int count = lanes.count();
  int16_t status[kRayBatch];
  const auto going = [&](int l) { return results[l].overlap.surface == 0; };
  const auto noteFailure = [&](int l) {
    weights[l] = 0;
    if (results[l].firstFailure == kPassed) results[l].firstFailure = status[l];
  };
  const int m = plan.reflectingSurface;
  for (int i = 1; i <= m; ++i) {
    if (!lanes.step(plan.forward[i - 1], i == m, status)) continue;
    for (int l = 0; l < count; ++l) {
      if (status[l] == kPassed) continue;
      noteFailure(l);
      if (status[l] == kOverlap && going(l)) {
        results[l].overlap = SurfaceOverlap{static_cast<int16_t>(i), false};
      }
    }
  }
  int i = m;
  for (const SurfaceStep& step : plan.backward) {
    --i;
    if (!lanes.step(step, false, status)) continue;
    for (int l = 0; l < count; ++l) {
      if (status[l] == kPassed) continue;
      noteFailure(l);
      if (!going(l)) continue;
      lost(l, status[l]);
      if (status[l] == kOverlap) results[l].overlap = SurfaceOverlap{static_cast<int16_t>(i), true};
    }
  }
  const int systemSteps = static_cast<int>(plan.system.size());
  for (int s = 0; s < systemSteps; ++s) {
    if (s == plan.plateStep) lanes.passPlate(plan.plate, withPlate, weights, results);
    if (!lanes.step(plan.system[s], false, status)) continue;
    for (int l = 0; l < count; ++l) {
      if (status[l] != kPassed) noteFailure(l);
    }
  }
  for (int l = 0; l < count; ++l) {
    const RayState ray = lanes.rayOf(l);
    if (!std::isfinite(ray.P1) || !std::isfinite(ray.P2)) weights[l] = 0;
  }
}

}  // namespace

int16_t refractAtSurface(RayState& ray, const SurfaceStep& step) {
  return stepRay<false>(ray, step);
}

int16_t reflectAtSurface(RayState& ray, const SurfaceStep& step) {
  return stepRay<true>(ray, step);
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
  SingleLane lane{ray};
  tracePasses(plan, lane, &weight, withPlate, &result, [&](int, int16_t status) {
    if (report) report->rayLost(status);
  });
  return result;
}

namespace {

// The batch's first lanes as a set of lanes for the passes: whole vectors of four.
struct VectorLanes {
  RayLanes& lanes;
  int lanesUsed;
  bool avx2;
  PlateLanes& plate;
  int count() const { return lanesUsed; }
  bool step(const SurfaceStep& s, bool reflect, int16_t* status) {
    return stepLaneVectors(lanes, (lanesUsed + 3) / 4, s, reflect, status, avx2);
  }
  RayState rayOf(int l) const { return lanes.ray(l); }
  // The plate's results stay in its lanes, for RayBatch to hand out.
  void passPlate(const SavartPlate& p, bool withPlate, float* weights, TraceResult*) {
    passPlateLanes(lanes, (lanesUsed + 3) / 4, p, withPlate, weights, plate, avx2);
    plate.measured = true;
    plate.reached = withPlate;
  }
};

// One lane's losses as traceRay reports them.
class LaneLosses : public ReturnPassReport {
 public:
  LaneLosses(int16_t* losses, int& count) : losses_(losses), count_(count) {}
  void rayLost(int16_t status) override { losses_[count_++] = status; }

 private:
  int16_t* losses_;
  int& count_;
};

}  // namespace

RayBatch::RayBatch(const TracePlan& plan, LanePath path)
    : plan_(plan),
      avx2_(path == LanePath::Widest && hasAvx2Lanes()),
      oneByOne_(path == LanePath::OneRay),
      losses_(plan.backward.size() * kRayBatch) {}

void RayBatch::trace(int count, bool withPlate) {
  const size_t steps = plan_.backward.size();
  for (int l = 0; l < count; ++l) {
    results_[l] = TraceResult{};
    lossCount_[l] = 0;
  }
  plate_.measured = false;
  plate_.reached = false;
  const auto noteLoss = [&](int l, int16_t status) {
    losses_[l * steps + lossCount_[l]++] = status;
  };
  if (oneByOne_) {
    for (int l = 0; l < count; ++l) {
      RayState alone = ray(l);
      LaneLosses report(losses_.data() + l * steps, lossCount_[l]);
      results_[l] = traceRay(plan_, alone, weights_[l], withPlate, &report);
      start(l, alone, weights_[l]);
      keepPlateOf(l, results_[l]);
    }
    return;
  }
  // The lanes after the last ray up to the end of its vector trace an axial ray for nothing.
  for (int l = count; l % 4 != 0; ++l) start(l, RayState{}, 0);
  VectorLanes lanes{lanes_, count, avx2_, plate_};
  tracePasses(plan_, lanes, weights_, withPlate, results_, noteLoss);
}

// A ray traced alone leaves its plate results in the plate's lanes, as the vector lanes do.
// Its angles are zero where it met no plate.
void RayBatch::keepPlateOf(int lane, const TraceResult& result) {
  plate_.s[lane] = result.plateAngles.s;
  plate_.cosPsi[lane] = result.plateAngles.cosPsi;
  plate_.sinPsi[lane] = result.plateAngles.sinPsi;
  plate_.delta[lane] = result.delta;
  plate_.measured = true;
  plate_.reached = result.plateReached;
}

void RayBatch::storeLandings(int count, float* x, float* y) const {
  storedCoordinates(lanes_.P1, count, x, avx2_);
  storedCoordinates(lanes_.P2, count, y, avx2_);
}

}  // namespace pk
