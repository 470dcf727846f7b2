// The Stokes vector fitted back from detector images of the traced fixed data: exact without
// noise, within its stated errors with it, and silent about what the instrument cannot see.
#include "core/stokes_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/detector_image.h"
#include "core/fixed_data.h"
#include "core/polarisation.h"
#include "core/trace_plan.h"

namespace pk {
namespace {

// The images of the four unit Stokes components through one instrument.
struct Instrument {
  std::array<std::vector<double>, 4> basis;
  std::vector<double> imageOf(const Stokes& s) const {
    std::vector<double> image(basis[0].size(), 0.0);
    for (size_t p = 0; p < image.size(); ++p) {
      for (int i = 0; i < 4; ++i) image[p] += s[i] * basis[i][p];
    }
    return image;
  }
};

Instrument instrument(std::optional<double> polariser, double analyser) {
  const OpticsDataSet optics = fixedData();
  const BundleGrid grid = makeBundleGrid(10, 40, 256);
  const TracedBundle bundle = traceBundle(loadTracePlan(optics, 9), grid);
  const MeasuredRun run{optics, grid, bundle};
  const std::vector<FringeTerms> terms = fringeTermsOf(run, std::nullopt, "data");
  const std::vector<double> weights = weightsAtPlate(run);
  std::array<std::vector<double>, 4> factors;
  for (int i = 0; i < 4; ++i) {
    Stokes unit = {0, 0, 0, 0};
    unit[i] = 1;
    factors[i] = intensityFactors(terms, Light{unit, polariser, analyser});
  }
  const DetectorImages images = detectorImages(
      pupilTriangles(grid),
      {bundle.x, bundle.y, weights, {&factors[0], &factors[1], &factors[2], &factors[3]}},
      {64, 20});
  Instrument result;
  for (int i = 0; i < 4; ++i) result.basis[i] = images.weighted[i];
  return result;
}

TEST(StokesFit, WithoutNoiseTheLightComesBackExactly) {
  const Instrument crossed = instrument(std::nullopt, 90);
  const Stokes light = {1, 0.03, 0, -0.02};
  const StokesFit fit = fitStokes(crossed.basis, crossed.imageOf(light));
  EXPECT_EQ(fit.unobservable, std::vector<std::string>{"S2"});
  EXPECT_FALSE(fit.stokes[2]);
  for (const int i : {0, 1, 3}) EXPECT_NEAR(*fit.stokes[i], light[i], 1e-9) << i;
  EXPECT_FALSE(fit.dolp);  // S2 unseen
  EXPECT_LT(fit.residual, 1e-12);
  // Taking S2 as known gives the degree and angle of linear polarisation.
  const StokesFit known = fitStokes(crossed.basis, crossed.imageOf(light), {{{}, {}, 0.0, {}}});
  EXPECT_NEAR(*known.dolp, 0.03, 1e-9);
  EXPECT_NEAR(*known.aolp, 0, 1e-9);
  EXPECT_TRUE(known.unobservable.empty());
}

TEST(StokesFit, ComponentsAnInstrumentCannotSeeAreNamed) {
  struct Case {
    std::optional<double> polariser;
    double analyser;
    std::vector<std::string> unseen;
  };
  const Case cases[] = {
      {std::nullopt, 0, {"S2"}},
      {std::nullopt, 22.5, {"S0", "S2"}},            // S0 and S2 both only brighten the image
      {std::nullopt, 45, {"S0", "S1", "S2", "S3"}},  // no fringes: one number for all
      {30.0, 90, {"S0", "S1", "S2", "S3"}},          // the polariser lets one combination through
  };
  for (const Case& c : cases) {
    const Instrument i = instrument(c.polariser, c.analyser);
    const StokesFit fit = fitStokes(i.basis, i.imageOf({1, 0.5, 0.2, 0.1}));
    EXPECT_EQ(fit.unobservable, c.unseen) << c.analyser;
  }
}

TEST(StokesFit, NoisyFitsLieWithinTwiceTheirStatedErrors) {
  const Instrument crossed = instrument(std::nullopt, 90);
  const Stokes light = {1, 0.02, 0, 0.01};
  const std::vector<double> clean = crossed.imageOf(light);
  // Per fitted quantity: S0, S1, S3 and the degree of linear polarisation.
  std::array<int, 4> within = {0, 0, 0, 0};
  int withinOne = 0;  // S1 within one error
  for (uint64_t seed = 1; seed <= 100; ++seed) {
    const PhotonImage noisy = photonCounts(clean, 1000, seed);
    std::array<std::vector<double>, 4> counts = crossed.basis;
    for (auto& b : counts) {
      for (double& v : b) v *= noisy.countsPerUnit;
    }
    const StokesFit fit = fitStokes(counts, noisy.counts, {{{}, {}, 0.0, {}}});
    for (const int i : {0, 1, 3}) {
      if (std::abs(*fit.stokes[i] - light[i]) <= 2 * *fit.errors[i]) ++within[i == 3 ? 2 : i];
    }
    if (std::abs(*fit.dolp - 0.02) <= 2 * *fit.dolpError) ++within[3];
    if (std::abs(*fit.stokes[1] - light[1]) <= *fit.errors[1]) ++withinOne;
  }
  for (const int w : within) EXPECT_GE(w, 90);
  // Errors far too large would pass as well: about 68 of 100 lie within one error.
  EXPECT_GE(withinOne, 50);
  EXPECT_LE(withinOne, 85);
}

TEST(StokesFit, AnImageOfAnotherSizeIsRefused) {
  const Instrument crossed = instrument(std::nullopt, 90);
  EXPECT_THROW(fitStokes(crossed.basis, std::vector<double>(10, 1.0)), std::invalid_argument);
}

}  // namespace
}  // namespace pk
