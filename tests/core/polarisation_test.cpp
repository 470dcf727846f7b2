// The light around the plate against the described run: the defaults give the intensities
// the trace writes, and the identities of polarisation optics hold ray by ray.
#include "core/polarisation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/crystals.h"
#include "core/fixed_data.h"
#include "core/optics_data_set.h"
#include "core/trace_plan.h"

namespace pk {
namespace {

// Keeps the mirror beside the results so that a test can load the same trace plan again and follow
// a single ray through it.
struct TracedRun {
  OpticsDataSet optics;
  BundleGrid grid;
  TracedBundle bundle;
  int16_t mirror;
  MeasuredRun measured() const { return {optics, grid, bundle}; }
};

// The change is applied to this run's own optics before the plan is loaded, because the rays are
// traced from that plan; a tilt set afterwards would leave the bundle as it was. The bundle stays
// empty until the last step.
TracedRun traced(float radius, int16_t rings, int16_t outer, int16_t mirror,
                 const std::function<void(OpticsDataSet&)>& change = nullptr) {
  TracedRun run{fixedData(), makeBundleGrid(radius, rings, outer), {}, mirror};
  if (change) change(run.optics);
  run.bundle = traceBundle(loadTracePlan(run.optics, mirror), run.grid);
  return run;
}

// Runs of the fixed data: untilted, a tilted plate, a decentred lens, many rays.
std::vector<TracedRun> someRuns() {
  std::vector<TracedRun> runs;
  runs.push_back(traced(5, 10, 64, 6));
  runs.push_back(traced(10, 40, 256, 9, [](OpticsDataSet& o) {
    setPlateTilt(o, 2);
    setPlateAzimuth(o, 30);
  }));
  runs.push_back(traced(10, 40, 1024, 9, [](OpticsDataSet& o) {
    setTilt(o, 4, 1.5);
    setAzimuth(o, 4, 100);
  }));
  return runs;
}

// The rays of ring 1 ... N (the central ray is the described picture's marker, not light).
template <typename Check>
void forRingRays(const TracedRun& run, Check check) {
  // Indices count from 0 and the central ray is stored last, so the bound stops one short of
  // rayCount; index 0 is the first ray of ring 1.
  for (int32_t r = 0; r + 1 < run.bundle.rayCount; ++r) check(r);
}

TEST(Polarisation, DefaultsGiveTheDescribedIntensityOfEveryRay) {
  for (const TracedRun& run : someRuns()) {
    const std::vector<double> I = rayIntensities(run.measured(), Light{}, std::nullopt, "data");
    const std::vector<double> w = weightsAtPlate(run.measured());
    int32_t lit = 0;
    forRingRays(run, [&](int32_t r) {
      const double described = run.bundle.weight[r];
      // Below the intensity floor the described value is the floor's.
      EXPECT_NEAR(I[r], described, 1e-6 * described + w[r] * kIntensityFloor) << r;
      if (described > 0) ++lit;
    });
    // A ray whose described weight is zero proves little, so more than half of the bundle has to
    // carry light.
    EXPECT_GT(lit, run.bundle.rayCount / 2);
  }
}

TEST(Polarisation, IdentitiesOfTheRetarderHoldRayByRay) {
  const TracedRun run = traced(10, 40, 256, 9);
  const std::vector<double> w = weightsAtPlate(run.measured());
  // The intensities below are taken without a spectrum, so this wavelength must be the one they
  // fall back on, or the circular check compares two different phases.
  const std::vector<double> delta = phaseDifferencesAt(run.measured(), "data", 632.8);
  const auto intensities = [&](const Stokes& s, double analyser) {
    return rayIntensities(run.measured(), Light{s, std::nullopt, analyser}, std::nullopt, "data");
  };
  const std::vector<double> unpolarised = intensities({1, 0, 0, 0}, 90);
  const std::vector<double> diagonal = intensities({1, 0, 1, 0}, 90);
  const std::vector<double> circular = intensities({1, 0, 0, 1}, 90);
  const std::vector<double> alongX = intensities({1, 1, 0, 0}, 90);
  const std::vector<double> parallel = intensities({1, 1, 0, 0}, 0);
  double fringe = 0;
  forRingRays(run, [&](int32_t r) {
    // With this analyser neither unpolarised nor diagonal light shows the phase, so half the
    // weight is expected exactly, without a tolerance.
    EXPECT_EQ(unpolarised[r], w[r] / 2) << r;
    EXPECT_EQ(diagonal[r], w[r] / 2) << r;
    // Circular light: the fringes of light along x a quarter period on.
    const double shifted = std::sin((delta[r] + M_PI / 2) / 2);
    EXPECT_NEAR(circular[r], w[r] * shifted * shifted, 1e-12) << r;
    // Crossed and parallel analysers share the light between them.
    EXPECT_NEAR(alongX[r] + parallel[r], w[r], 1e-12) << r;
    // Light along x gives w sin²(delta/2), which departs from w/2 by at most w/2; passing 0.1
    // therefore takes a ray with a weight above 0.2.
    fringe = std::max(fringe, std::abs(alongX[r] - w[r] / 2));
  });
  EXPECT_GT(fringe, 0.1);  // the run has fringes to lose
}

TEST(Polarisation, APolariserPassesHalfOfUnpolarisedLight) {
  const TracedRun run = traced(5, 10, 64, 6);
  const std::vector<double> w = weightsAtPlate(run.measured());
  const std::vector<double> polarised =
      rayIntensities(run.measured(), Light{{1, 1, 0, 0}, std::nullopt, 90}, std::nullopt, "data");
  const std::vector<double> behindPolariser =
      rayIntensities(run.measured(), Light{{1, 0, 0, 0}, 0.0, 90}, std::nullopt, "data");
  const std::vector<double> crossedPolariser =
      rayIntensities(run.measured(), Light{{1, 1, 0, 0}, 90.0, 90}, std::nullopt, "data");
  // The polariser at 0 halves unpolarised light and leaves it along x, the state the first case
  // starts from. At 90 it stops light along x, and the result must be exactly zero, with no
  // rounding residue.
  forRingRays(run, [&](int32_t r) {
    EXPECT_NEAR(behindPolariser[r], polarised[r] / 2, 1e-15) << r;
    EXPECT_EQ(crossedPolariser[r], 0) << r;
  });
}

TEST(Polarisation, TheDataCrystalAtTheDataWavelengthIsTheTracedPhaseBitForBit) {
  for (const TracedRun& run : someRuns()) {
    const std::vector<double> delta =
        phaseDifferencesAt(run.measured(), "data", dataSetNm(run.optics));
    // Takes in the central ray too, since its phase is stored like the others.
    for (int32_t r = 0; r < run.bundle.rayCount; ++r) {
      const float stored = static_cast<float>(delta[r]);
      EXPECT_EQ(std::memcmp(&stored, &run.bundle.delta[r], sizeof stored), 0) << r;
    }
    // The trace's own double, of ray 1 traced alone.
    RayState ray;
    // Radius and angle repeat the bundle's placing of its first ray, one angular step on from
    // zero: 10 rings in a radius of 5 give sqrt(0.1) * 5, about 1.58. The doubles are compared bit
    // by bit, so even a reordered product here could fail the test.
    const double rk = std::sqrt(1.0 / run.grid.ringCount) * run.grid.bundleRadius;
    const double beta = kTwoPi / run.grid.pointsPerRing[1];
    ray.P1 = std::cos(beta) * rk;
    ray.P2 = std::sin(beta) * rk;
    float weight = ringRayWeight(run.grid, 1);
    const TraceResult alone =
        traceRay(loadTracePlan(run.optics, run.mirror), ray, weight, true, nullptr);
    ASSERT_TRUE(alone.plateReached);
    // The float comparison above cannot see errors below 32-bit precision; this one can.
    EXPECT_EQ(std::memcmp(&alone.delta, &delta[0], sizeof(double)), 0);
  }
}

TEST(Polarisation, TheDataCrystalAtAnotherWavelengthScalesThePhase) {
  const TracedRun run = traced(10, 40, 256, 9);
  const std::vector<double> at = phaseDifferencesAt(run.measured(), "data", 632.8);
  const std::vector<double> blue = phaseDifferencesAt(run.measured(), "data", 450);
  for (int32_t r = 0; r < run.bundle.rayCount; ++r) {
    // The phase goes as one over the wavelength: 10 rad at 632.8 nm become about 14.06 rad at 450
    // nm. The tolerance grows with the phase, as rounding does.
    EXPECT_NEAR(blue[r], at[r] * 632.8 / 450, 1e-12 * (1 + std::abs(at[r]))) << r;
  }
}

TEST(Polarisation, ARunReadFromItsFilesTakesOnlyTheDataLine) {
  TracedRun run = traced(5, 10, 64, 6);
  // Without the plate angles only the stored phase is left, which holds for the data crystal at
  // the data wavelength alone; another line or crystal must throw.
  run.bundle.plateAngles.clear();
  EXPECT_NO_THROW(fringeTermsOf(run.measured(), std::nullopt, "data"));
  EXPECT_THROW(fringeTermsOf(run.measured(), Spectrum::line(500), "data"), std::invalid_argument);
  EXPECT_THROW(fringeTermsOf(run.measured(), std::nullopt, "quartz"), std::invalid_argument);
}

TEST(Polarisation, LightThatCannotBeIsRefused) {
  const std::optional<double> none;
  // In turn: no intensity, a polarised part of sqrt(2) exceeding the intensity of 1, a Stokes
  // value that is no number, and polariser and analyser angles that are not finite.
  for (const Light& light : {Light{{0, 0, 0, 0}, none, 90}, Light{{1, 1, 1, 0}, none, 90},
                             Light{{1, NAN, 0, 0}, none, 90}, Light{{1, 0, 0, 0}, NAN, 90},
                             Light{{1, 0, 0, 0}, none, INFINITY}}) {
    EXPECT_THROW(requireLight(light), std::invalid_argument);
  }
  // Fully polarised light lies just on the limit, 2 against 2, and the intensity need not be 1.
  EXPECT_NO_THROW(requireLight(Light{{2, 0, 0, 2}, none, 90}));
}

}  // namespace
}  // namespace pk
