/*
 * Follows a ray through an optical system with steps computed beforehand. loadTracePlan turns the
 * data set into three lists: forward to the reflecting surface, back again, and through the system
 * surfaces. traceRay runs a ray through them in that order, changing its position and direction in
 * place. The position is relative to the vertex of the current surface, so steps cannot be skipped
 * or reordered. A lost ray is traced on with weight 0; only an overlap on the forward or return
 * pass stops it early.
 */
#include "trace/surface_trace.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "optics/optics_data_set.h"

namespace pk {

// Rounding can push the dot product of two unit vectors just past 1, where std::acos would give
// NaN.
double guardedAcos(double x) {
  if (x <= -1) return kPi;
  if (x >= 1) return 0;
  return std::acos(x);
}

// Fixes the azimuth of a ray along the axis at 0; std::atan2 could return pi there when x is a
// negative zero.
double guardedAtan2(double y, double x) {
  if (x == 0 && y == 0) return 0;
  return std::atan2(y, x);
}

// The normal has length 1 for any tilt and azimuth, which the intersection formulas rely on. mu is
// the index before the surface over the index behind it: going from 1 to 1.5 gives 0.667.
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

// The same surface seen in the mirrored frame that reflectAtSurface leaves: curvature and the
// sideways parts of the normal change sign, and the index ratio is inverted. The distance is sa[i
// + 1] because the light now arrives from surface i + 1.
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

// Transfer to the vertex, intersection and aperture test: the part of a step that
// refraction and reflection share. q is the cosine of the angle of incidence.
inline int16_t meetSurface(RayState& ray, const SurfaceStep& s, double& q, double& Q) {
  ray.P1 = ray.P1 + ray.D1 * s.d;
  ray.P2 = ray.P2 + ray.D2 * s.d;
  // Moves along the ray by d and shifts the origin to the new vertex in one go, hence D3 - 1. A
  // ray parallel to the axis keeps its P3.
  ray.P3 = ray.P3 + (ray.D3 - 1) * s.d;
  const double a = dot3(ray.D1, ray.D2, ray.D3, s.N1, s.N2, s.N3);
  const double b = dot3(ray.D1, ray.D2, ray.D3, ray.P1, ray.P2, ray.P3);
  // With B and H, the path length t to the surface solves c * t * t - 2 * B * t + H = 0.
  const double B = a - b * s.c;
  const double e = dot3(ray.P1, ray.P2, ray.P3, ray.P1, ray.P2, ray.P3);
  const double g = dot3(s.N1, s.N2, s.N3, ray.P1, ray.P2, ray.P3);
  const double H = e * s.c - 2 * g;
  Q = B * B - H * s.c;
  // A negative discriminant means the line of the ray passes the sphere without touching it.
  if (Q < 0) return kMissed;
  q = std::sqrt(Q);
  // This form of the root does not divide by the curvature, so a plane with c = 0 needs no case of
  // its own.
  const double t = H / (B + q);
  // B + q = 0 (a plane met from behind, for one): the ray does not meet the surface.
  if (!std::isfinite(t)) return kMissed;
  // t may be negative where a surface curves towards the light, but not by more than the distance
  // just covered. With d = 2, t = -0.5 is accepted and t = -2.5 is an overlap.
  if (t + s.d < 0) return kOverlap;
  ray.P1 = ray.P1 + t * ray.D1;
  ray.P2 = ray.P2 + t * ray.D2;
  ray.P3 = ray.P3 + t * ray.D3;
  if (ray.P1 * ray.P1 + ray.P2 * ray.P2 > s.A2) return kVignetted;
  return kPassed;
}

}  // namespace

int16_t refractAtSurface(RayState& ray, const SurfaceStep& step) {
  double q = 0, Q = 0;
  const int16_t status = meetSurface(ray, step, q, Q);
  if (status != kPassed) return status;
  // Q is the squared cosine of incidence and G that of refraction. With mu = 1.5 at 45 degrees, Q
  // = 0.5 and G = -0.125, so no refracted ray exists.
  const double G = 1 - step.mu * step.mu * (1 - Q);
  if (G < 0) return kTotalInternalReflection;
  const double k = q * step.mu - std::sqrt(G);
  // The normal at the point of incidence. It has length 1 there because the point lies on the
  // surface, so the new direction also keeps length 1.
  const double nu1 = step.N1 - ray.P1 * step.c;
  const double nu2 = step.N2 - ray.P2 * step.c;
  const double nu3 = step.N3 - ray.P3 * step.c;
  ray.D1 = ray.D1 * step.mu - k * nu1;
  ray.D2 = ray.D2 * step.mu - k * nu2;
  ray.D3 = ray.D3 * step.mu - k * nu3;
  return kPassed;
}

int16_t reflectAtSurface(RayState& ray, const SurfaceStep& step) {
  double q = 0, Q = 0;
  const int16_t status = meetSurface(ray, step, q, Q);
  if (status != kPassed) return status;
  const double nu1 = step.N1 - ray.P1 * step.c;
  const double nu2 = step.N2 - ray.P2 * step.c;
  const double nu3 = step.N3 - ray.P3 * step.c;
  // The part of the direction along the normal; taking it away twice reverses it and leaves the
  // rest unchanged.
  const double sigma = dot3(nu1, nu2, nu3, ray.D1, ray.D2, ray.D3);
  ray.D1 = ray.D1 - 2 * sigma * nu1;
  ray.D2 = ray.D2 - 2 * sigma * nu2;
  ray.D3 = ray.D3 - 2 * sigma * nu3;
  // Mirror the frame at the vertex plane so that the axis again points along the light.
  ray.D3 = -ray.D3;
  ray.P3 = -ray.P3;
  return kPassed;
}

SavartPlate loadSavartPlate(const OpticsDataSet& optics) {
  SavartPlate plate;
  const int p = optics.savartSurface;
  plate.surface = optics.savartSurface;
  const double tilt = optics.dezentr[p][1];
  const double azimuth = optics.dezentr[p][2];
  plate.N1 = std::sin(tilt) * std::cos(azimuth);
  plate.N2 = std::sin(tilt) * std::sin(azimuth);
  plate.N3 = std::cos(tilt);
  const double no = optics.ordinaryIndex;
  const double ne = optics.extraordinaryIndex;
  plate.A = (no * no - ne * ne) / (no * no + ne * ne);
  plate.B = no * ne / std::sqrt((no * no + ne * ne) / 2);
  plate.neSquared = ne * ne;
  // Thickness and wavelength must be in the same unit, as the phase is in radians.
  plate.phaseFactor = optics.sa[p + 1] * kPi / optics.wavelength;
  return plate;
}

double savartPlatePhase(const SavartPlate& plate, const RayState& ray, float& weight) {
  const double theta = guardedAcos(dot3(ray.D1, ray.D2, ray.D3, plate.N1, plate.N2, plate.N3));
  double phi = guardedAtan2(ray.D2, ray.D1);
  if (phi < 0) phi = phi + kTwoPi;
  const double psi = phi + kSavartAzimuthOffset;
  const double s = std::sin(theta);
  const double cosPsi = std::cos(psi);
  const double sinPsi = std::sin(psi);
  const double sRatio = s * s / plate.neSquared;
  // The root turns NaN when the indices and angle allow no real value; traceRay catches that
  // through the phase and drops the ray.
  const double R1 = std::sqrt(1 - sRatio * (1 - plate.A * (cosPsi * cosPsi)));
  const double R2 = std::sqrt(1 - sRatio * (1 - plate.A * (sinPsi * sinPsi)));
  // Equal indices give A = 0 and R1 = R2, so the phase is 0 and the factor below falls to the
  // floor.
  const double delta = plate.phaseFactor * (plate.A * s * (cosPsi + sinPsi) + plate.B * (R1 - R2));
  double I = std::sin(delta / 2) * std::sin(delta / 2);
  if (I < kIntensityFloor) I = kIntensityFloor;
  // Multiplied in, so a ray already lost keeps weight 0.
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
  // Runs downwards in the order the light meets the surfaces: with m = 5 and a last return surface
  // of 2 these are 4, 3 and 2. The list is empty if m - 1 lies below the last return surface.
  for (int i = m - 1; i >= plan.lastReturnSurface; --i) {
    plan.backward.push_back(loadBackwardStep(optics, i));
  }
  // The last nine surfaces; for n = 20 these are 12 to 20, and a plate at surface 14 gets step
  // index 2.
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
  const int m = plan.reflectingSurface;
  for (int i = 1; i <= m; ++i) {
    const SurfaceStep& step = plan.forward[i - 1];
    const int16_t status = i < m ? refractAtSurface(ray, step) : reflectAtSurface(ray, step);
    if (status == kPassed) continue;
    weight = 0;
    if (status == kOverlap) {
      result.overlap = SurfaceOverlap{static_cast<int16_t>(i), false};
      return result;
    }
  }
  // The backward steps hold no surface number, so i counts along with them for the overlap report.
  int i = m - 1;
  for (const SurfaceStep& step : plan.backward) {
    const int16_t status = refractAtSurface(ray, step);
    if (status != kPassed) {
      weight = 0;
      // A ray can be reported more than once, since it is traced on and may fail at further
      // surfaces.
      if (report) report->rayLost(status);
      if (status == kOverlap) {
        result.overlap = SurfaceOverlap{static_cast<int16_t>(i), true};
        return result;
      }
    }
    --i;
  }
  const int systemSteps = static_cast<int>(plan.system.size());
  for (int s = 0; s < systemSteps; ++s) {
    // Evaluated before the refraction at this surface, so the phase uses the direction in which
    // the ray arrives.
    if (withPlate && s == plan.plateStep) {
      result.plateReached = true;
      result.delta = savartPlatePhase(plan.plate, ray, weight);
      // A crystal index that gives no real phase makes the ray lost.
      if (!std::isfinite(result.delta)) {
        result.delta = 0;
        weight = 0;
      }
    }
    // An overlap among the system surfaces counts as an ordinary loss and does not end the trace.
    if (refractAtSurface(ray, plan.system[s]) != kPassed) weight = 0;
  }
  if (!std::isfinite(ray.P1) || !std::isfinite(ray.P2)) weight = 0;
  return result;
}

float storedCoordinate(double value) {
  // NaN needs its own test because std::clamp would pass it through. Infinities and values too
  // large for a float end at the largest finite float.
  if (std::isnan(value)) return 0;
  return static_cast<float>(
      std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

}  // namespace pk
