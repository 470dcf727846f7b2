/*
 * Turns the phase difference a ray gains in the plate into its intensity behind the analyser.
 * fringeTermsOf condenses the spectrum into three sums per ray that do not depend on the light;
 * intensityFactors combines them with the Stokes vector and the analyser angle, and rayIntensities
 * multiplies in the weight at the plate. A bundle without plate angles can serve only its stored
 * phase differences, so the functions that need the plate test for that first.
 */
#include "core/polarisation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "base/text.h"
#include "core/bundle_grid.h"
#include "core/bundle_trace.h"
#include "core/crystals.h"
#include "core/optics_data_set.h"
#include "core/run_arguments.h"
#include "core/surface_step.h"
#include "core/worker_threads.h"

namespace pk {
namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
constexpr int32_t kRaysPerTask = 8192;

// cos and sin of twice an angle in degrees; exact where twice the angle is a multiple of
// 90 degrees, so that an analyser at 0 or 90 degrees sees nothing of S2.
std::array<double, 2> doubleAngle(double degrees) {
  // fmod keeps the sign of its argument, hence the shift: -45 degrees doubles to -90, becomes 270
  // and returns exactly {0, -1}.
  double turned = std::fmod(2 * degrees, 360.0);
  if (turned < 0) turned += 360;
  if (turned == 0) return {1, 0};
  if (turned == 90) return {0, 1};
  if (turned == 180) return {-1, 0};
  if (turned == 270) return {0, -1};
  return {std::cos(turned * kRadiansPerDegree), std::sin(turned * kRadiansPerDegree)};
}

void runOverRays(int32_t rays, int threads, const std::function<void(int32_t, int32_t)>& part) {
  // Rounds up, so 8193 rays make two tasks, the second with a single ray.
  const int tasks = static_cast<int>((rays + kRaysPerTask - 1) / kRaysPerTask);
  runTasks(threadsFor(threads), tasks, [&](int task) {
    const int32_t first = task * kRaysPerTask;
    part(first, std::min(rays, first + kRaysPerTask));
  });
}

bool keepsPlateAngles(const TracedBundle& bundle) {
  return bundle.plateAngles.size() == static_cast<size_t>(bundle.rayCount);
}

[[noreturn]] void refuseStoredRun() {
  throw std::invalid_argument(
      "a run read from its files keeps no ray directions at the plate: it is measured only "
      "with the data crystal at the data set's wavelength; trace the run for any other");
}

// The terms of one phase difference of weight a, when it is a real one.
void addSample(FringeTerms& terms, double delta, double a) {
  // A skipped sample leaves share below 1 and nothing rescales it later, so that part of the
  // spectrum adds no light.
  if (!std::isfinite(delta)) return;
  // Both terms come from the half angle: sin(delta) is 2 sin(delta / 2) cos(delta / 2), and the
  // square stays accurate for small delta, where 1 - cos(delta) would cancel.
  const double halfSine = std::sin(delta / 2);
  terms.share += a;
  terms.halfSineSquared += a * (halfSine * halfSine);
  terms.sine += a * (2 * halfSine * std::cos(delta / 2));
}

}  // namespace

void requireLight(const Light& light) {
  const Stokes& s = light.stokes;
  for (const double v : s) {
    if (!std::isfinite(v)) throw std::invalid_argument("the Stokes vector is not finite");
  }
  if (!(s[0] > 0)) throw std::invalid_argument("S0 " + numberText(s[0]) + " is not above 0");
  const double polarised = std::sqrt(s[1] * s[1] + s[2] * s[2] + s[3] * s[3]);
  // The margin lets fully polarised light through when rounding puts the root slightly above S0.
  if (polarised > s[0] * (1 + 1e-12)) {
    throw std::invalid_argument("the Stokes vector is polarised beyond S0 (degree " +
                                numberText(polarised / s[0]) + ")");
  }
  if (light.polariserDegrees && !std::isfinite(*light.polariserDegrees)) {
    throw std::invalid_argument("the polariser angle is not finite");
  }
  if (!std::isfinite(light.analyserDegrees)) {
    throw std::invalid_argument("the analyser angle is not finite");
  }
}

void requireInstrument(const Light& light, const std::optional<Spectrum>& spectrum,
                       const std::string& crystal) {
  requireLight(light);
  requireCrystal(crystal);
  if (!spectrum || lowerCase(crystal) == kDataCrystal) return;
  // The indices are dropped; the call is made so that a wavelength outside the crystal's range
  // throws here, before any measuring.
  for (const SpectrumSample& s : spectrum->samples) crystalIndices(crystal, s.nm);
}

Stokes stokesAtPlate(const Light& light) {
  const Stokes& s = light.stokes;
  if (!light.polariserDegrees) return s;
  const auto [c, n] = doubleAngle(*light.polariserDegrees);
  // Unpolarised light {1, 0, 0, 0} passes half at any angle, while {1, 1, 0, 0} through a
  // polariser at 90 degrees has c = -1 and passes nothing.
  const double passed = (s[0] + c * s[1] + n * s[2]) / 2;
  return {passed, passed * c, passed * n, 0};
}

std::vector<double> phaseDifferencesAt(const MeasuredRun& run, const std::string& crystal,
                                       double nm) {
  requireCrystal(crystal);
  Spectrum::line(nm);  // refuses a wavelength that is none
  const TracedBundle& b = run.bundle;
  std::vector<double> deltas(static_cast<size_t>(b.rayCount), 0.0);
  if (!keepsPlateAngles(b)) {
    // The wavelength is compared exactly, since the stored values hold for that one alone.
    if (lowerCase(crystal) != kDataCrystal || nm != dataSetNm(run.optics)) refuseStoredRun();
    std::copy(b.delta.begin(), b.delta.end(), deltas.begin());
    return deltas;
  }
  const SavartPlate plate = plateOfCrystal(run.optics, crystal, nm);
  for (int32_t r = 0; r < b.rayCount; ++r) {
    if (b.plateReached[r]) deltas[r] = plateRetardance(plate, b.plateAngles[r]);
  }
  return deltas;
}

std::vector<FringeTerms> fringeTermsOf(const MeasuredRun& run,
                                       const std::optional<Spectrum>& spectrum,
                                       const std::string& crystal, int threads) {
  requireCrystal(crystal);
  const TracedBundle& b = run.bundle;
  std::vector<FringeTerms> terms(static_cast<size_t>(b.rayCount));
  if (!keepsPlateAngles(b)) {
    if (spectrum || lowerCase(crystal) != kDataCrystal) refuseStoredRun();
    for (int32_t r = 0; r < b.rayCount; ++r) addSample(terms[r], b.delta[r], 1);
    return terms;
  }
  const Spectrum used = spectrum ? *spectrum : Spectrum::line(dataSetNm(run.optics));
  double total = 0;
  std::vector<SavartPlate> plates;
  for (const SpectrumSample& s : used.samples) {
    plates.push_back(plateOfCrystal(run.optics, crystal, s.nm));
    total += s.weight;
  }
  std::vector<double> shares;
  // Divided by the sum over all samples, so weights 1 and 3 become 0.25 and 0.75 and a ray with
  // only real phase differences gets a share of 1, up to rounding.
  for (const SpectrumSample& s : used.samples) shares.push_back(s.weight / total);
  // Each task writes only the terms of its own rays and adds the samples in spectrum order, so no
  // lock is needed and the thread count does not change the sums.
  runOverRays(b.rayCount, threads, [&](int32_t first, int32_t end) {
    for (int32_t r = first; r < end; ++r) {
      FringeTerms t;
      for (size_t k = 0; k < plates.size(); ++k) {
        // Lost rays are not skipped here. Their terms stay finite because addSample drops other
        // values, so the zero weight in rayIntensities clears them.
        addSample(t, plateRetardance(plates[k], b.plateAngles[r]), shares[k]);
      }
      terms[r] = t;
    }
  });
  return terms;
}

std::vector<double> intensityFactors(const std::vector<FringeTerms>& terms, const Light& light) {
  const Stokes s = stokesAtPlate(light);
  const auto [c, n] = doubleAngle(light.analyserDegrees);
  // (S0 + c S1) apart, so that crossed polarisers leave sin^2(delta / 2) with its bits.
  const double steady = s[0] + c * s[1];
  std::vector<double> factors;
  factors.reserve(terms.size());
  for (const FringeTerms& t : terms) {
    // This is (S0 + c (S1 cos(delta) - S3 sin(delta)) + n S2) / 2 with cos(delta) written as 1 - 2
    // sin^2(delta / 2). For light {1, 1, 0, 0} and the analyser at 90 degrees, c = -1 and steady =
    // 0, which leaves sin^2(delta / 2).
    factors.push_back((t.share * steady - 2 * c * s[1] * t.halfSineSquared + n * s[2] * t.share -
                       c * s[3] * t.sine) /
                      2);
  }
  return factors;
}

std::vector<double> weightsAtPlate(const MeasuredRun& run) {
  const std::vector<float> starting = startingWeights(run.grid);
  std::vector<double> weights(static_cast<size_t>(run.bundle.rayCount), 0.0);
  for (int32_t r = 0; r < run.bundle.rayCount; ++r) {
    // The traced weight only decides whether the ray counts; the value itself is the grid's
    // starting weight.
    if (run.bundle.weight[r] > 0) weights[r] = starting[r];
  }
  return weights;
}

std::vector<double> rayIntensities(const MeasuredRun& run, const Light& light,
                                   const std::optional<Spectrum>& spectrum,
                                   const std::string& crystal, int threads) {
  requireLight(light);
  std::vector<double> intensities =
      intensityFactors(fringeTermsOf(run, spectrum, crystal, threads), light);
  const std::vector<double> weights = weightsAtPlate(run);
  for (size_t r = 0; r < intensities.size(); ++r) intensities[r] *= weights[r];
  return intensities;
}

}  // namespace pk
