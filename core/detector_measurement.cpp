/*
 * Both entry points send a traced run down one path: fringe terms per ray become intensity factors
 * for a given light, and the triangle mesh spreads them over the pixels. Measuring does this once
 * with the setup's light, then draws photon counts if asked; fitting does it for four unit Stokes
 * vectors and fits the image by those basis images. Settings are checked before the costly work,
 * and no state is kept between calls.
 */
#include "core/detector_measurement.h"

#include <stdexcept>

#include "core/bundle_trace.h"
#include "core/crystals.h"

namespace pk {
namespace {

void requireSetup(const DetectorSetup& setup) {
  requireInstrument(setup.light, setup.spectrum, setup.crystal);
  requireDetectorFrame(setup.frame);
}

// The mesh's images of the given factor fields.
DetectorImages imagesOf(const MeasuredRun& run, const DetectorSetup& setup,
                        const std::vector<const std::vector<double>*>& factors) {
  // MeshRays holds references, so the weights and the factor fields must live until detectorImages
  // returns.
  const std::vector<double> weights = weightsAtPlate(run);
  return detectorImages(pupilTriangles(run.grid, setup.threads),
                        {run.bundle.x, run.bundle.y, weights, factors}, setup.frame, setup.threads);
}

}  // namespace

DetectorMeasurement measureDetector(const MeasuredRun& run, const DetectorSetup& setup,
                                    const std::optional<PhotonNoise>& noise) {
  requireSetup(setup);
  // photonCounts would refuse a bad count too, but only after the images had been computed.
  if (noise) requirePhotons(noise->photons);
  const std::vector<double> factors = intensityFactors(
      fringeTermsOf(run, setup.spectrum, setup.crystal, setup.threads), setup.light);
  DetectorImages images = imagesOf(run, setup, {&factors});
  // One factor field went in, so weighted has the single entry 0.
  DetectorMeasurement measured{setup.frame, std::move(images.flux), std::move(images.weighted[0]),
                               1};
  if (noise) {
    PhotonImage counts = photonCounts(measured.intensity, noise->photons, noise->seed);
    // Only the intensity turns into counts; flux stays in units of light.
    measured.intensity = std::move(counts.counts);
    measured.countsPerUnit = counts.countsPerUnit;
  }
  return measured;
}

StokesFit fitStokesOfImage(const MeasuredRun& run, const DetectorSetup& setup, double countsPerUnit,
                           const std::vector<double>& image,
                           const std::array<std::optional<double>, 4>& known) {
  requireCrystal(setup.crystal);
  requireDetectorFrame(setup.frame);
  const size_t pixels = static_cast<size_t>(setup.frame.pixels) * setup.frame.pixels;
  if (image.size() != pixels) {
    throw std::invalid_argument("the image has " + std::to_string(image.size()) +
                                " pixels, the detector " + std::to_string(pixels));
  }
  // The terms do not depend on the light, so one computation serves all four unit vectors.
  const std::vector<FringeTerms> terms =
      fringeTermsOf(run, setup.spectrum, setup.crystal, setup.threads);
  std::array<std::vector<double>, 4> factors;
  for (int i = 0; i < 4; ++i) {
    // Only the Stokes vector is replaced, for i = 2 by {0, 0, 1, 0}; the rest of the setup's light
    // still applies.
    Light unit = setup.light;
    unit.stokes = {0, 0, 0, 0};
    unit.stokes[i] = 1;
    factors[i] = intensityFactors(terms, unit);
  }
  DetectorImages images =
      imagesOf(run, setup, {&factors[0], &factors[1], &factors[2], &factors[3]});
  std::array<std::vector<double>, 4> basis;
  for (int i = 0; i < 4; ++i) {
    basis[i] = std::move(images.weighted[i]);
    // Brings the basis to the image's units: at 200 counts per unit, a basis value of 0.5 becomes
    // 100.
    for (double& v : basis[i]) v *= countsPerUnit;
  }
  return fitStokes(basis, image, known);
}

}  // namespace pk
