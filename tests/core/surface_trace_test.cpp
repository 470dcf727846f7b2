#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/bundle_grid.h"
#include "core/optics_data_set.h"
#include "core/ray_batch.h"
#include "core/vector_lanes.h"
#include "tests/support/fixed_optics.h"

namespace pk {
namespace {

SurfaceStep planeStep(double d, double mu = 1, double A2 = 1e12) {
  SurfaceStep step;
  step.d = d;
  step.mu = mu;
  step.A2 = A2;
  return step;
}

RayState rayAt(double p1, double p2, double d1 = 0, double d2 = 0) {
  RayState ray;
  ray.P1 = p1;
  ray.P2 = p2;
  ray.D1 = d1;
  ray.D2 = d2;
  ray.D3 = std::sqrt(1 - d1 * d1 - d2 * d2);
  return ray;
}

TEST(SurfaceTrace, GuardedAnglesStayInsideTheirRange) {
  EXPECT_EQ(guardedAcos(-1.0000001), kPi);
  EXPECT_EQ(guardedAcos(-1), kPi);
  EXPECT_EQ(guardedAcos(1), 0);
  EXPECT_EQ(guardedAcos(1.5), 0);
  EXPECT_DOUBLE_EQ(guardedAcos(0.5), std::acos(0.5));
  EXPECT_EQ(guardedAtan2(0, 0), 0);
  EXPECT_DOUBLE_EQ(guardedAtan2(0, -1), std::atan2(0.0, -1.0));
  EXPECT_EQ(guardedAtan2(-0.0, -1), std::atan2(0.0, -1.0));
  EXPECT_EQ(guardedAtan2(-0.0, -1e-300), std::atan2(0.0, -1.0));
  EXPECT_DOUBLE_EQ(guardedAtan2(-1, 0), -std::acos(0.0));
}

TEST(SurfaceTrace, AxialRayStaysOnTheAxisAndLandsAtTheCentre) {
  const OpticsDataSet optics = test::fixedOptics();
  for (int16_t mirror = 6; mirror <= 9; ++mirror) {
    const TracePlan plan = loadTracePlan(optics, mirror);
    RayState ray;
    float weight = 1;
    const TraceResult result = traceRay(plan, ray, weight, true, nullptr);
    EXPECT_EQ(ray.P1, 0) << mirror;
    EXPECT_EQ(ray.P2, 0) << mirror;
    EXPECT_EQ(result.delta, 0) << mirror;
    // Along the axis the plate gives no phase: the weight falls to the floor.
    EXPECT_EQ(weight, static_cast<float>(kIntensityFloor)) << mirror;
  }
}

TEST(SurfaceTrace, CentralRayWithoutThePlateKeepsItsWeight) {
  const TracePlan plan = loadTracePlan(test::fixedOptics(), 9);
  RayState ray;
  float weight = kCentralRayWeight;
  const TraceResult result = traceRay(plan, ray, weight, false, nullptr);
  EXPECT_FALSE(result.plateReached);
  EXPECT_EQ(weight, 2.999999889142609e-28f);
}

TEST(SurfaceTrace, SavartPlatePhaseOfTiltedDirections) {
  const SavartPlate plate = loadSavartPlate(test::fixedOptics());
  EXPECT_NEAR(plate.A, -0.0058611, 1e-7);
  EXPECT_NEAR(plate.B, 1.547465, 1e-6);
  EXPECT_NEAR(plate.phaseFactor, 9929.18, 0.01);

  float weight = 1;
  double delta = savartPlatePhase(plate, rayAt(0, 0, 0, std::sin(0.01)), weight);
  EXPECT_NEAR(delta, 0.82300, 5e-6);
  EXPECT_NEAR(weight, 0.15999, 5e-6);
  // Tilted the other way in the P2-P3 plane: the opposite phase, the same intensity.
  weight = 1;
  EXPECT_NEAR(savartPlatePhase(plate, rayAt(0, 0, 0, -std::sin(0.01)), weight), -0.82300, 5e-6);
  EXPECT_NEAR(weight, 0.15999, 5e-6);

  weight = 1;
  delta = savartPlatePhase(plate, rayAt(0, 0, std::sin(0.01), 0), weight);
  EXPECT_NEAR(delta, 0, 1e-9);
  EXPECT_EQ(weight, static_cast<float>(kIntensityFloor));

  weight = 0.5f;
  EXPECT_EQ(savartPlatePhase(plate, rayAt(0, 0), weight), 0);
  EXPECT_EQ(weight, static_cast<float>(0.5f * kIntensityFloor));
}

// The fixed data with the Savart plate tilted as the dialog tilts it.
SavartPlate plateTilted(double tiltDegrees, double azimuthDegrees) {
  OpticsDataSet optics = test::fixedOptics();
  const int p = optics.savartSurface;
  optics.dezentr[p].tilt = optics.dezentr[p + 1].tilt = tiltDegrees * kDegree;
  optics.dezentr[p].azimuth = optics.dezentr[p + 1].azimuth = azimuthDegrees * kDegree;
  return loadSavartPlate(optics);
}

RayState heading(double d1, double d2, double d3) {
  RayState ray;
  ray.D1 = d1;
  ray.D2 = d2;
  ray.D3 = d3;
  return ray;
}

RayState heading(double theta, double phi) {
  return heading(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
}

// The crystal halves turn with the plate: the ray's azimuth is taken about the tilted
// normal, so that even a ray along the system axis meets a tilted plate obliquely.
TEST(SurfaceTrace, TiltedPlateTakesTheRayInItsOwnFrame) {
  struct Case {
    double tiltDegrees, azimuthDegrees;
    RayState ray;
    double delta;
  };
  const Case cases[] = {
      {0, 0, heading(0, std::sin(0.01), std::cos(0.01)), 0.822997027584},
      {5, 90, heading(0, 0, 1), -7.173011271411},
      {3, 45, heading(0, std::sin(0.01), std::cos(0.01)), -2.260534353604},
      {3, 45, heading(0.05, 0.3), -1.820937851673},
      {2, 30, heading(0.08, 2.0), 4.679954294227},
  };
  for (const Case& c : cases) {
    float weight = 1;
    const double delta =
        savartPlatePhase(plateTilted(c.tiltDegrees, c.azimuthDegrees), c.ray, weight);
    EXPECT_NEAR(delta, c.delta, 1e-9) << c.tiltDegrees << " / " << c.azimuthDegrees;
    const double halfSine = std::sin(delta / 2);
    EXPECT_EQ(weight, static_cast<float>(halfSine * halfSine)) << c.tiltDegrees;
  }
}

// An untilted plate works in the system's frame as it always did: the same bits, whatever
// its azimuth.
TEST(SurfaceTrace, UntiltedPlateKeepsItsPhaseBits) {
  struct Case {
    RayState ray;
    double delta;
  };
  const Case cases[] = {{heading(0, std::sin(0.01), std::cos(0.01)), 0x1.a55fddcc5bdc8p-1},
                        {heading(0.01, -0.02, std::sqrt(1 - 0.0005)), -0x1.a3779429f32b4p+0},
                        {heading(-0.03, 0.0, std::sqrt(1 - 0.0009)), 0x1.0263804b8941fp-47}};
  for (const double azimuthDegrees : {0.0, 37.0}) {
    for (const double tilt : {0.0, -0.0}) {
      const SavartPlate plate = plateTilted(tilt, azimuthDegrees);
      for (const Case& c : cases) {
        float weight = 1;
        EXPECT_EQ(savartPlatePhase(plate, c.ray, weight), c.delta) << azimuthDegrees;
      }
    }
  }
}

// Turning the ray with the plate (D = R D0, R the turn by the tilt about the axis
// (-sin azimuth, cos azimuth, 0)) gives the untilted plate's phase for D0. One ulp of R1 or
// R2 is worth about 1.7e-12 rad of the phase (B thickness pi / lambda times 2^-53), and
// close to the normal the arc cosine magnifies the last ulp of D'3, so the directions keep
// 0.02 rad from the normal and the phases agree to about two such ulps.
TEST(SurfaceTrace, RayTurnedWithThePlateKeepsTheUntiltedPhase) {
  const SavartPlate untilted = plateTilted(0, 0);
  const RayState directions[] = {heading(0.02, kPi / 2), heading(0.03, -1.2), heading(0.05, 0.3),
                                 heading(0.08, 2.0),     heading(0.1, -2.7),  heading(0.15, 3.1),
                                 heading(0.2, 1e-3)};
  const std::pair<double, double> tilts[] = {{5, 90},  {3, 45},        {2, 30},  {-2, 123.456},
                                             {1, 200}, {0.001, 359.9}, {4.5, 0}, {5, 271}};
  for (const auto& [tiltDegrees, azimuthDegrees] : tilts) {
    const SavartPlate plate = plateTilted(tiltDegrees, azimuthDegrees);
    const double tau = tiltDegrees * kDegree, alpha = azimuthDegrees * kDegree;
    const double u[3] = {-std::sin(alpha), std::cos(alpha), 0};
    for (const RayState& d0 : directions) {
      // Rodrigues: v cos tau + (u x v) sin tau + u (u . v)(1 - cos tau).
      const double v[3] = {d0.D1, d0.D2, d0.D3};
      const double cross[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                               u[0] * v[1] - u[1] * v[0]};
      const double along = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) * (1 - std::cos(tau));
      double d[3];
      for (int k = 0; k < 3; ++k) {
        d[k] = v[k] * std::cos(tau) + cross[k] * std::sin(tau) + u[k] * along;
      }
      float weight = 1, untiltedWeight = 1;
      EXPECT_NEAR(savartPlatePhase(plate, heading(d[0], d[1], d[2]), weight),
                  savartPlatePhase(untilted, d0, untiltedWeight), 4e-12)
          << tiltDegrees << " / " << azimuthDegrees << " D0 " << v[0] << ", " << v[1];
    }
  }
}

TEST(SurfaceTrace, PlaneSurfaceIsMetWhereTheTiltedPlaneCrossesTheRay) {
  SurfaceStep step = planeStep(10);
  step.N1 = std::sin(0.1);
  step.N3 = std::cos(0.1);
  RayState ray = rayAt(3, 1);
  ASSERT_EQ(refractAtSurface(ray, step), kPassed);
  EXPECT_NEAR(dot3(step.N1, step.N2, step.N3, ray.P1, ray.P2, ray.P3), 0, 1e-15);
  EXPECT_EQ(ray.P1, 3);
  EXPECT_EQ(ray.P2, 1);
  EXPECT_DOUBLE_EQ(ray.P3, -3 * std::tan(0.1));
}

TEST(SurfaceTrace, ApertureLetsThroughExactlyTheFreeDiameter) {
  // fh = 100 mm^2 (free diameter 20 mm): the limit A^2 = 4 fh is the squared diameter.
  const SurfaceStep step = planeStep(5, 1, 4 * 100.0);
  RayState onTheLimit = rayAt(20, 0);
  EXPECT_EQ(refractAtSurface(onTheLimit, step), kPassed);
  RayState diagonal = rayAt(12, 16);
  EXPECT_EQ(refractAtSurface(diagonal, step), kPassed);
  RayState outside = rayAt(20.000001, 0);
  EXPECT_EQ(refractAtSurface(outside, step), kVignetted);
}

TEST(SurfaceTrace, GrazingRayFromGlassIntoAirIsReflectedTotally) {
  const SurfaceStep glassToAir = planeStep(2, 1.5);
  RayState ray = rayAt(0, 0, std::sin(0.8), 0);
  const RayState before = ray;
  EXPECT_EQ(refractAtSurface(ray, glassToAir), kTotalInternalReflection);
  EXPECT_EQ(ray.D1, before.D1);
  EXPECT_EQ(ray.D3, before.D3);
  // Just inside the critical angle the ray passes into the air.
  RayState steep = rayAt(0, 0, 0.66, 0);
  EXPECT_EQ(refractAtSurface(steep, glassToAir), kPassed);
  EXPECT_NEAR(steep.D1, 0.99, 1e-12);
}

TEST(SurfaceTrace, PlaneMetFromBehindIsAMissAndNothingBecomesInfinite) {
  // A ray running against the axis of a plane: B + q = 0.
  RayState ray = rayAt(1, 2);
  ray.D3 = -1;
  ray.P3 = 4;
  EXPECT_EQ(refractAtSurface(ray, planeStep(3)), kMissed);
  EXPECT_TRUE(std::isfinite(ray.P1) && std::isfinite(ray.P2) && std::isfinite(ray.P3));
  EXPECT_EQ(ray.D3, -1);

  // Through a whole trace: the ray is lost, its landing point stays finite.
  OpticsDataSet optics = test::fixedOptics();
  const TracePlan plan = loadTracePlan(optics, 9);
  RayState backwards;
  backwards.D3 = -1;
  float weight = 1;
  traceRay(plan, backwards, weight, true, nullptr);
  EXPECT_EQ(weight, 0);
  EXPECT_TRUE(std::isfinite(backwards.P1) && std::isfinite(backwards.P2));
}

TEST(SurfaceTrace, StoredCoordinatesAreTheNearestFloatAndAlwaysFinite) {
  EXPECT_EQ(storedCoordinate(0.1), 0.1f);
  EXPECT_EQ(storedCoordinate(-60.4), -60.4f);
  EXPECT_EQ(storedCoordinate(1e300), FLT_MAX);
  EXPECT_EQ(storedCoordinate(-INFINITY), -FLT_MAX);
  EXPECT_EQ(storedCoordinate(NAN), 0);
  // The lanes keep the rule bit for bit: whole vectors and the lanes after them.
  alignas(32) const double values[] = {0.1,
                                       -60.4,
                                       1e300,
                                       -INFINITY,
                                       NAN,
                                       -NAN,
                                       INFINITY,
                                       -0.0,
                                       FLT_MAX,
                                       std::nextafter(static_cast<double>(FLT_MAX), INFINITY),
                                       -3.4028235677973366e38,
                                       1e-40,
                                       -1e-300,
                                       FLT_MIN / 3};
  constexpr int kCount = static_cast<int>(std::size(values));
  for (const bool avx2 : {false, hasAvx2Lanes()}) {
    float stored[kCount];
    storedCoordinates(values, kCount, stored, avx2);
    for (int k = 0; k < kCount; ++k) {
      const float expected = storedCoordinate(values[k]);
      EXPECT_EQ(std::memcmp(&stored[k], &expected, sizeof expected), 0) << k << " " << avx2;
    }
  }
}

TEST(SurfaceTrace, IntersectionBehindThePreviousVertexIsAnOverlap) {
  RayState ray = rayAt(0, 1);
  SurfaceStep step = planeStep(-2);  // the vertex lies 2 mm back
  step.c = 0;
  EXPECT_EQ(refractAtSurface(ray, step), kOverlap);
}

// Surfaces 1 to 9 of the fixed data, then a plane 50 mm behind surface 9 (index 1 there):
// the values of independent tracers.
TEST(SurfaceTrace, RefractionAgreesWithIndependentTracers) {
  const OpticsDataSet optics = test::fixedOptics();
  ASSERT_EQ(optics.bz[10], 1.0);
  struct Expected {
    double y0, y, M, N;
  };
  const Expected expected[] = {
      {1, -0.7009385457379531, -0.011470221957405746, 0.9999342148402803},
      {3, -2.1066368456673383, -0.0344511815610923, 0.99940638185327026},
      {5, -3.5241355362395284, -0.057559480817990906, 0.99834207873251708},
  };
  for (const Expected& e : expected) {
    RayState ray = rayAt(0, e.y0);
    for (int i = 1; i <= 9; ++i) {
      ASSERT_EQ(refractAtSurface(ray, loadForwardStep(optics, i)), kPassed) << i;
    }
    ASSERT_EQ(refractAtSurface(ray, planeStep(50)), kPassed);
    EXPECT_NEAR(ray.P2, e.y, 1e-12) << e.y0;
    EXPECT_NEAR(ray.D2, e.M, 1e-12) << e.y0;
    EXPECT_NEAR(ray.D3, e.N, 1e-12) << e.y0;
    EXPECT_EQ(ray.P1, 0);
  }
}

// A tracer in one global frame: every surface keeps its physical vertex and axis, and the
// ray runs forward, back from the mirror and on through the system surfaces. Surface i is
// c |X - V|^2 - 2 n . (X - V) = 0 with its unit normal n - c (X - V).
struct Vec {
  double x, y, z;
};
Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(double s, Vec a) {
  return {s * a.x, s * a.y, s * a.z};
}
double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct GlobalSurface {
  Vec vertex, axis;
  double c;
  double indexBefore, indexAfter;  // along the light's path
  bool mirror;
};

struct GlobalRay {
  Vec X, U;
};

bool passGlobal(GlobalRay& ray, const GlobalSurface& s) {
  const Vec W = ray.X - s.vertex;
  double t;
  if (s.c == 0) {
    t = -dot(s.axis, W) / dot(s.axis, ray.U);
  } else {
    // c t^2 + 2 (c U.W - n.U) t + (c |W|^2 - 2 n.W) = 0; take the cap at the vertex.
    const double b = s.c * dot(ray.U, W) - dot(s.axis, ray.U);
    const double cc = s.c * dot(W, W) - 2 * dot(s.axis, W);
    const double root = std::sqrt(b * b - s.c * cc);
    t = (-b - root) / s.c;
    const Vec X = ray.X + t * ray.U;
    if (std::fabs(s.c * dot(s.axis, X - s.vertex)) >= 1) t = (-b + root) / s.c;
  }
  ray.X = ray.X + t * ray.U;
  Vec normal = s.axis - s.c * (ray.X - s.vertex);
  double cosIn = dot(ray.U, normal);
  if (s.mirror) {
    ray.U = ray.U - (2 * cosIn) * normal;
    return true;
  }
  if (cosIn < 0) {
    normal = -1 * normal;
    cosIn = -cosIn;
  }
  const double eta = s.indexBefore / s.indexAfter;
  const double G = 1 - eta * eta * (1 - cosIn * cosIn);
  if (G < 0) return false;
  ray.U = eta * ray.U + (std::sqrt(G) - eta * cosIn) * normal;
  return true;
}

Vec physicalAxis(const OpticsDataSet& optics, int i) {
  const double tilt = optics.dezentr[i].tilt, azimuth = optics.dezentr[i].azimuth;
  return {std::sin(tilt) * std::cos(azimuth), std::sin(tilt) * std::sin(azimuth), std::cos(tilt)};
}

// The landing point on the receiver (x, y) traced in the global frame.
Vec traceGlobally(const OpticsDataSet& optics, int m, double x0, double y0) {
  const int f = optics.focusLastSurface, n = optics.surfaceCount;
  std::vector<double> z(n + 1, 0);
  for (int i = 1; i <= m; ++i) z[i] = z[i - 1] + optics.sa[i];
  std::vector<GlobalSurface> path;
  for (int i = 1; i <= m; ++i) {
    path.push_back({{0, 0, z[i]},
                    physicalAxis(optics, i),
                    optics.r[i],
                    optics.bz[i],
                    optics.bz[i + 1],
                    i == m});
  }
  for (int i = m - 1; i >= f + 1; --i) {
    path.push_back({{0, 0, z[i]},
                    physicalAxis(optics, i),
                    optics.r[i],
                    optics.bz[i + 1],
                    optics.bz[i],
                    false});
  }
  // Behind the return pass the system surfaces follow in the light's (now backward) way.
  double zs = z[f + 1];
  for (int i = n - 8; i <= n; ++i) {
    zs -= optics.sa[i];
    const Vec axis = physicalAxis(optics, i);
    path.push_back({{0, 0, zs},
                    {axis.x, axis.y, -axis.z},
                    optics.r[i],
                    optics.bz[i],
                    optics.bz[i + 1],
                    false});
  }
  GlobalRay ray{{x0, y0, 0}, {0, 0, 1}};
  for (const GlobalSurface& s : path) {
    if (!passGlobal(ray, s)) ADD_FAILURE() << "global tracer lost the ray";
  }
  return ray.X;
}

Vec traceLocally(const OpticsDataSet& optics, int16_t m, double x0, double y0) {
  const TracePlan plan = loadTracePlan(optics, m);
  RayState ray = rayAt(x0, y0);
  float weight = 1;
  const TraceResult result = traceRay(plan, ray, weight, false, nullptr);
  EXPECT_EQ(result.overlap.surface, 0);
  EXPECT_NE(weight, 0);
  return {ray.P1, ray.P2, ray.P3};
}

TEST(SurfaceTrace, TiltedSurfacesAgreeWithATracerInOneGlobalFrame) {
  struct Tilt {
    int surface;
    double degrees, azimuthDegrees;
  };
  // Surface 7 lies on the return pass of m = 9; 3 only on the forward pass; 9 is the mirror.
  const std::vector<std::vector<Tilt>> cases = {
      {{7, 2, 30}}, {{3, 1, 120}}, {{9, 1.5, 250}}, {{6, 3, 0}, {8, 1, 300}, {4, 2, 45}}};
  for (const auto& tilts : cases) {
    OpticsDataSet optics = test::fixedOptics();
    for (const Tilt& t : tilts) {
      optics.dezentr[t.surface].tilt = t.degrees * kDegree;
      optics.dezentr[t.surface].azimuth = t.azimuthDegrees * kDegree;
    }
    for (const auto& [x0, y0] : {std::pair{0.0, 0.0}, {3.0, -2.0}, {-6.5, 4.0}, {0.0, 9.5}}) {
      const Vec global = traceGlobally(optics, 9, x0, y0);
      const Vec local = traceLocally(optics, 9, x0, y0);
      EXPECT_NEAR(local.x, global.x, 1e-9)
          << "surface " << tilts[0].surface << " ray " << x0 << ", " << y0;
      EXPECT_NEAR(local.y, global.y, 1e-9)
          << "surface " << tilts[0].surface << " ray " << x0 << ", " << y0;
    }
  }
}

TEST(SurfaceTrace, ReturnPassSeesTheSameTiltAsTheForwardPass) {
  // Surface 7 tilted 2 degrees at 30 degrees, m = 9: an axis kept unmirrored in the return
  // pass would trace a surface tilted towards 210 degrees and land millimetres away.
  OpticsDataSet optics = test::fixedOptics();
  optics.dezentr[7].tilt = 2 * kDegree;
  optics.dezentr[7].azimuth = 30 * kDegree;
  const SurfaceStep back = loadBackwardStep(optics, 7);
  EXPECT_EQ(back.N1, -(std::sin(2 * kDegree) * std::cos(30 * kDegree)));
  EXPECT_EQ(back.N2, -(std::sin(2 * kDegree) * std::sin(30 * kDegree)));
  EXPECT_EQ(back.N3, std::cos(2 * kDegree));

  OpticsDataSet opposite = optics;
  opposite.dezentr[7].azimuth = 210 * kDegree;
  const Vec mended = traceLocally(optics, 9, 0, 0);
  const Vec wrongWay = traceGlobally(opposite, 9, 0, 0);
  const Vec rightWay = traceGlobally(optics, 9, 0, 0);
  EXPECT_NEAR(mended.x, rightWay.x, 1e-9);
  EXPECT_GT(std::hypot(wrongWay.x - rightWay.x, wrongWay.y - rightWay.y), 1.0);
}

TEST(SurfaceTrace, PlanLoadsTheSameConstantsAsEachStep) {
  OpticsDataSet optics = test::fixedOptics();
  optics.dezentr[7].tilt = 0.03;
  optics.dezentr[7].azimuth = 1.1;
  const TracePlan plan = loadTracePlan(optics, 9);
  ASSERT_EQ(plan.forward.size(), 9u);
  ASSERT_EQ(plan.backward.size(), 3u);  // 8, 7, 6
  ASSERT_EQ(plan.system.size(), 9u);    // 10 .. 18
  EXPECT_EQ(plan.plateStep, 2);         // surface 12
  const auto same = [](const SurfaceStep& a, const SurfaceStep& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  for (int i = 1; i <= 9; ++i) EXPECT_TRUE(same(plan.forward[i - 1], loadForwardStep(optics, i)));
  for (int i = 8; i >= 6; --i) EXPECT_TRUE(same(plan.backward[8 - i], loadBackwardStep(optics, i)));
  for (int i = 10; i <= 18; ++i) EXPECT_TRUE(same(plan.system[i - 10], loadForwardStep(optics, i)));
  // With m = f + 1 the return pass is empty.
  EXPECT_TRUE(loadTracePlan(optics, 6).backward.empty());
}

// Mirrors 6 to 9 of the fixed data keep every ray of a full-aperture grid; the first system
// surface as mirror sends the rays back into surface 7 from behind.
TEST(SurfaceTrace, FixedDataLosesNoRayForMirrorsSixToNineAndOverlapsForTen) {
  const OpticsDataSet optics = test::fixedOptics();
  const BundleGrid grid = makeBundleGrid(10, 40, 1024);
  for (int16_t m = 6; m <= 10; ++m) {
    const TracePlan plan = loadTracePlan(optics, m);
    int lost = 0;
    SurfaceOverlap first;
    for (int k = 1; k <= grid.ringCount && first.surface == 0; ++k) {
      const double rk = std::sqrt(static_cast<double>(k) / grid.ringCount) * grid.bundleRadius;
      const double beta = kTwoPi / grid.pointsPerRing[k];
      for (int j = 1; j <= grid.pointsPerRing[k]; ++j) {
        RayState ray = rayAt(std::cos(j * beta) * rk, std::sin(j * beta) * rk);
        float weight = 1;
        const TraceResult result = traceRay(plan, ray, weight, true, nullptr);
        if (result.overlap.surface != 0) {
          first = result.overlap;
          break;
        }
        if (weight == 0) ++lost;
      }
    }
    if (m <= 9) {
      EXPECT_EQ(lost, 0) << "mirror " << m;
      EXPECT_EQ(first.surface, 0) << "mirror " << m;
    } else {
      EXPECT_EQ(first.surface, 7);
      EXPECT_TRUE(first.returnPass);
    }
  }
}

class LossList : public ReturnPassReport {
 public:
  void rayLost(int16_t status) override { statuses.push_back(status); }
  std::vector<int16_t> statuses;
};

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSameRay(const RayState& got, const RayState& want, bool (*same)(double, double)) {
  for (const auto& [g, w] : {std::pair{got.P1, want.P1},
                             {got.P2, want.P2},
                             {got.P3, want.P3},
                             {got.D1, want.D1},
                             {got.D2, want.D2},
                             {got.D3, want.D3}}) {
    EXPECT_TRUE(same(g, w)) << g << " " << w;
  }
}

// What a batch path left in a lane, against the ray traced alone.
void expectLaneAsAlone(const RayBatch& batch, int lane, const RayState& alone, float aloneWeight,
                       const TraceResult& expected, const LossList& aloneLosses) {
  // The lane's parts as the bundle takes them.
  LossList inBatch;
  batch.appendLosses(lane, inBatch.statuses);
  TraceResult result;
  result.overlap = batch.overlap(lane);
  result.firstFailure = batch.firstFailure(lane);
  result.plateReached = batch.plateReached();
  result.delta = batch.delta(lane);
  result.plateAngles = batch.plateAngles(lane);
  EXPECT_EQ(inBatch.statuses, aloneLosses.statuses);
  EXPECT_EQ(result.overlap.surface, expected.overlap.surface);
  EXPECT_EQ(result.overlap.returnPass, expected.overlap.returnPass);
  EXPECT_EQ(result.firstFailure, expected.firstFailure);
  EXPECT_EQ(result.plateReached, expected.plateReached);
  EXPECT_TRUE(sameBits(result.delta, expected.delta));
  EXPECT_TRUE(sameBits(result.plateAngles.s, expected.plateAngles.s));
  EXPECT_TRUE(sameBits(result.plateAngles.cosPsi, expected.plateAngles.cosPsi));
  EXPECT_TRUE(sameBits(result.plateAngles.sinPsi, expected.plateAngles.sinPsi));
  const float weight = batch.weight(lane);
  EXPECT_TRUE(std::memcmp(&aloneWeight, &weight, sizeof weight) == 0);
  expectSameRay(batch.ray(lane), alone, sameBits);
}

const LanePath kBatchPaths[] = {LanePath::Widest, LanePath::Portable, LanePath::OneRay};

// A batch traces each lane exactly as the ray alone: the same bits, losses and overlaps, in
// every lane path, full batches and a part of one.
TEST(SurfaceTrace, BatchTracesEveryLaneExactlyAsASingleRay) {
  OpticsDataSet optics = test::fixedOptics();
  optics.dezentr[7].tilt = 1.5 * kDegree;
  optics.dezentr[7].azimuth = 70 * kDegree;
  optics.dezentr[12].tilt = 1 * kDegree;  // the Savart plate
  optics.dezentr[12].azimuth = 20 * kDegree;
  optics.fh[6] = 0.6;  // some rays are lost on the return pass
  for (const LanePath path : kBatchPaths) {
    for (const int16_t m : {int16_t{9}, int16_t{10}}) {
      SCOPED_TRACE(::testing::Message() << "path " << static_cast<int>(path) << " mirror " << m);
      const TracePlan plan = loadTracePlan(optics, m);
      RayBatch batch(plan, path);
      int lostRays = 0, overlaps = 0;
      constexpr int kRays = 400;  // six full batches and a part
      for (int first = 0; first < kRays; first += kRayBatch) {
        const int count = std::min(kRayBatch, kRays - first);
        for (int l = 0; l < count; ++l) {
          const double phi = (first + l) * 0.37, radius = 0.025 * (first + l);
          batch.start(l, rayAt(std::cos(phi) * radius, std::sin(phi) * radius), 0.5f);
        }
        std::vector<RayState> single(static_cast<size_t>(count));
        for (int l = 0; l < count; ++l) single[l] = batch.ray(l);
        batch.trace(count, true);
        for (int l = 0; l < count; ++l) {
          SCOPED_TRACE(first + l);
          float weight = 0.5f;
          LossList alone;
          const TraceResult expected = traceRay(plan, single[l], weight, true, &alone);
          expectLaneAsAlone(batch, l, single[l], weight, expected, alone);
          overlaps += expected.overlap.surface != 0;
          lostRays += expected.overlap.surface == 0 && weight == 0;
        }
      }
      if (m == 9) {
        EXPECT_GT(lostRays, 10);
        EXPECT_EQ(overlaps, 0);
      } else {
        EXPECT_GT(overlaps, 10);
      }
    }
  }
}

SurfaceStep tiltedStep(double d, double c, double mu, double A2, double tiltDegrees) {
  SurfaceStep step;
  step.d = d;
  step.c = c;
  step.mu = mu;
  step.A2 = A2;
  step.N1 = std::sin(tiltDegrees * kDegree);
  step.N3 = std::cos(tiltDegrees * kDegree);
  return step;
}

// Surfaces that lose rays in every way, in the forward and the return pass: missed (a small
// sphere; a plane the ray runs away from), overlapping (a sphere whose vertex lies behind the
// previous surface), vignetted and totally reflected. The lanes keep every bit of the single
// ray, lost rays included.
TEST(SurfaceTrace, LanesLoseRaysInEveryWayAsASingleRay) {
  TracePlan totalReflection;
  totalReflection.reflectingSurface = 3;
  totalReflection.forward = {tiltedStep(5, 0, 1, 1e6, 0), tiltedStep(3, 0, 2.0, 1e6, 2),
                             tiltedStep(10, 0.01, 1, 80, 1)};
  totalReflection.backward = {tiltedStep(10, 0.05, 1.5, 6, 0), tiltedStep(4, 0, 1.6, 50, -3)};
  totalReflection.system = {tiltedStep(20, 0, 1, 1e12, 0), tiltedStep(5, 0.4, 1, 1e12, 0)};
  TracePlan overlapping;
  overlapping.reflectingSurface = 2;
  overlapping.forward = {tiltedStep(5, 0, 1, 1e6, 0), tiltedStep(-0.5, 0.3, 1, 1e6, 0)};
  overlapping.backward = {tiltedStep(0.2, -0.3, 1, 1e6, 0)};
  overlapping.system = {tiltedStep(20, 0, 1, 1e12, 0)};
  std::vector<int> statuses(5, 0);
  for (const TracePlan* plan : {&totalReflection, &overlapping}) {
    for (const LanePath path : kBatchPaths) {
      SCOPED_TRACE(static_cast<int>(path));
      RayBatch batch(*plan, path);
      for (int first = 0; first < 640; first += kRayBatch) {
        for (int l = 0; l < kRayBatch; ++l) {
          const int k = first + l;
          // Directions up to 40 degrees off the axis, some of them backwards.
          const double theta = (k % 41) * kDegree * (k % 7 == 0 ? 170.0 / 40 : 1.0);
          const double phi = k * 0.61, radius = 0.02 * (k % 200);
          RayState ray = rayAt(radius * std::cos(k * 0.3), radius * std::sin(k * 0.3));
          ray.D1 = std::sin(theta) * std::cos(phi);
          ray.D2 = std::sin(theta) * std::sin(phi);
          ray.D3 = std::cos(theta);
          batch.start(l, ray, 1);
        }
        std::vector<RayState> single(kRayBatch);
        for (int l = 0; l < kRayBatch; ++l) single[l] = batch.ray(l);
        batch.trace(kRayBatch, false);
        for (int l = 0; l < kRayBatch; ++l) {
          SCOPED_TRACE(first + l);
          float weight = 1;
          LossList alone;
          const TraceResult expected = traceRay(*plan, single[l], weight, false, &alone);
          expectLaneAsAlone(batch, l, single[l], weight, expected, alone);
          ++statuses[expected.firstFailure];
          for (const int16_t status : alone.statuses) ++statuses[status];
        }
      }
    }
  }
  for (int status = 0; status <= 4; ++status) EXPECT_GT(statuses[status], 30) << status;
}

// Equal bits, or both NaN: the payload of a NaN is the processor's choice.
bool sameValue(double a, double b) {
  return sameBits(a, b) || (std::isnan(a) && std::isnan(b));
}

// The vector steps against the single-ray step at the edges of the quick test for a vector
// that passes in every lane: no aperture (an infinite t must still miss), an aperture that is
// NaN, rays running backwards or along the surface, zeros of both signs, infinite and NaN
// coordinates. Every lane gets the single ray's status and values, in both kinds of lanes, for
// a whole batch and for fewer vectors than the stages are staggered by.
TEST(SurfaceTrace, VectorStepsKeepTheSingleRayStepAtEveryEdge) {
  SurfaceStep negativeZeroAxis = tiltedStep(0, -0.2, 1.3, 4, 0);
  negativeZeroAxis.N1 = -0.0;
  negativeZeroAxis.N2 = -0.0;
  const struct {
    SurfaceStep step;
    bool reflect;
  } steps[] = {
      {planeStep(2, 1.5, INFINITY), false},        {planeStep(2, 1, INFINITY), true},
      {tiltedStep(1, 0.1, 0.7, NAN, 3), false},    {negativeZeroAxis, false},
      {tiltedStep(-1, 0, 1.2, 100, 0), false},     {tiltedStep(3, 0.05, 2.0, 1e6, 10), false},
      {tiltedStep(0, -0.3, 1, INFINITY, 5), true}, {tiltedStep(1, 0, 0.8, 0, 0), false},
  };
  const double positions[] = {0, -0.0, 1.5, -3, 1e300, NAN, INFINITY};
  const RayState directions[] = {
      {0, 0, 0, 0, 0, 1},    {0, 0, 0, 0.6, 0, 0.8},    {0, 0, 0, 0, -0.6, -0.8},
      {0, 0, 0, 1, 0, 0},    {0, 0, 0, -0.0, -0.0, -1}, {0, 0, 0, 0.36, 0.48, 0.8},
      {0, 0, 0, 0, 0, -0.0}, {0, 0, 0, 0.8, 0.6, -0.0}, {0, 0, 0, -0.48, 0.6, 0.64}};
  std::vector<RayState> rays;
  for (const double p1 : positions) {
    for (const double p2 : positions) {
      for (const RayState& direction : directions) {
        RayState ray = direction;
        ray.P1 = p1;
        ray.P2 = p2;
        ray.P3 = p1 == 1.5 ? -0.0 : 0.25;
        rays.push_back(ray);
      }
    }
  }
  int statuses[5] = {};
  for (const bool avx2 : {hasAvx2Lanes(), false}) {
    for (const auto& [step, reflect] : steps) {
      for (size_t first = 0; first < rays.size(); first += kRayBatch) {
        // Every batch of the rays, then the same rays in fewer vectors than the stagger needs.
        for (const int vectors : {kRayBatch / 4, 2}) {
          const int count = std::min<int>(4 * vectors, static_cast<int>(rays.size() - first));
          RayLanes lanes;
          for (int l = 0; l < 4 * vectors; ++l) lanes.set(l, rays[first + std::min(l, count - 1)]);
          int16_t status[kRayBatch];
          const bool anyFailed = stepLaneVectors(lanes, vectors, step, reflect, status, avx2);
          bool failed = false;
          for (int l = 0; l < count; ++l) {
            SCOPED_TRACE(::testing::Message() << "avx2 " << avx2 << " ray " << first + l);
            RayState alone = rays[first + l];
            const int16_t want =
                reflect ? reflectAtSurface(alone, step) : refractAtSurface(alone, step);
            EXPECT_EQ(status[l], want);
            failed |= want != kPassed;
            ++statuses[want];
            expectSameRay(lanes.ray(l), alone, sameValue);
          }
          // The lanes after the last ray repeat it.
          EXPECT_EQ(anyFailed, failed);
        }
      }
    }
  }
  for (int status = 0; status <= 4; ++status) EXPECT_GT(statuses[status], 30) << status;
}

// The plate's guards lane by lane as for the ray alone: directions along the plate's normal
// both ways and a rounding beyond, on the negative x axis with either zero, with no azimuth,
// not finite, and a crystal that gives sideways rays no real phase; in a batch of two vectors
// and a part, an untilted and a tilted plate, with and without the phase.
TEST(SurfaceTrace, PlateLanesGuardTheirAnglesAsASingleRay) {
  const double above1 = std::nextafter(1.0, 2.0);
  const std::vector<RayState> rays = {
      heading(0, 0, 1),
      heading(0, 0, -1),
      heading(0, 0, above1),
      heading(0, 0, -above1),
      heading(-0.6, 0, 0.8),
      heading(-0.6, -0.0, 0.8),
      heading(0.6, -0.0, 0.8),
      heading(-0.0, 0, 1),
      heading(-0.0, -0.0, -1),
      heading(1, 0, 0),
      heading(0, -1, 0),
      heading(NAN, 0, 1),
      heading(0.3, 0.4, NAN),
      heading(0.8, 0.36, 0.48),
      heading(-0.36, 0.8, -0.48),
      heading(-0.48, -0.6, 0.64),
      heading(0.01, -0.02, 0.99975),
      heading(0, 0.1, 0.99498743710662),
  };
  ASSERT_GT(rays.size(), 16u);
  for (const double tiltDegrees : {0.0, 3.0}) {
    OpticsDataSet optics = test::fixedOptics();
    optics.dezentr[optics.savartSurface].tilt = tiltDegrees * kDegree;
    optics.dezentr[optics.savartSurface].azimuth = 120 * kDegree;
    TracePlan plan;
    plan.system = {tiltedStep(1, 0, 1, 1e12, 0)};
    plan.plateStep = 0;
    plan.plate = loadSavartPlate(optics, 1.6, 0.6, 550e-6);
    for (const LanePath path : kBatchPaths) {
      for (const bool withPlate : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "tilt " << tiltDegrees << " path "
                                          << static_cast<int>(path) << " plate " << withPlate);
        RayBatch batch(plan, path);
        const int count = static_cast<int>(rays.size());
        for (int l = 0; l < count; ++l) batch.start(l, rays[l], 0.75f);
        batch.trace(count, withPlate);
        int noPhase = 0;
        for (int l = 0; l < count; ++l) {
          SCOPED_TRACE(l);
          RayState alone = rays[l];
          float weight = 0.75f;
          LossList losses;
          const TraceResult expected = traceRay(plan, alone, weight, withPlate, &losses);
          expectLaneAsAlone(batch, l, alone, weight, expected, losses);
          noPhase += withPlate && std::isnan(plateRetardance(plan.plate, expected.plateAngles));
        }
        EXPECT_EQ(noPhase > 0, withPlate);
      }
    }
  }
}

}  // namespace
}  // namespace pk
