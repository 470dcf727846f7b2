#pragma once
// The light around the Savart plate: a Stokes vector in the system frame, an optional ideal
// polariser in front of the plate, the plate as a linear retarder of the ray's phase
// difference with its fast axis at 45 degrees, and an ideal analyser behind it. What a ray
// brings to the receiver is its weight times the intensity factor these give, averaged
// over the spectrum's samples. The conventions are written down in docs/polarisation.md.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/spectrum.h"

namespace pk {

struct BundleGrid;
struct OpticsDataSet;
struct TracedBundle;

// S0, S1, S2, S3; S1 > 0 polarised along x (P1), S2 > 0 along the diagonal towards y.
using Stokes = std::array<double, 4>;

struct Light {
  Stokes stokes = {1, 1, 0, 0};
  std::optional<double> polariserDegrees;  // none: no polariser
  double analyserDegrees = 90;
};

// Finite values, S0 > 0 and a degree of polarisation of at most 1; finite angles. Throws
// std::invalid_argument otherwise.
void requireLight(const Light& light);

// The light as requireLight checks it, a crystal that exists and every sample of the
// spectrum within the crystal's range. Throws std::invalid_argument otherwise.
void requireInstrument(const Light& light, const std::optional<Spectrum>& spectrum,
                       const std::string& crystal);

// The Stokes vector behind the polariser (the light's own without one).
Stokes stokesAtPlate(const Light& light);

// The run as the measurement sees it: its data set (plate, wavelength, indices), its grid
// and its rays.
struct MeasuredRun {
  const OpticsDataSet& optics;
  const BundleGrid& grid;
  const TracedBundle& bundle;
};

// The plate's phase difference of every ray at nm for the crystal, radians; 0 where the ray
// did not reach the plate. With the data crystal at the data set's wavelength it is the
// phase difference the trace computed, bit for bit.
std::vector<double> phaseDifferencesAt(const MeasuredRun& run, const std::string& crystal,
                                       double nm);

// What the spectrum makes of a ray's plate: the share of the spectrum's weight for which
// the crystal gives a real phase difference, and the weighted means of sin^2(delta / 2)
// and sin(delta) over those samples.
struct FringeTerms {
  double share = 0;
  double halfSineSquared = 0;
  double sine = 0;
};
// The terms of every ray; no spectrum: the data set's wavelength. A run read from its files
// keeps no directions at the plate: it takes only the data crystal at the data set's
// wavelength (std::invalid_argument otherwise).
std::vector<FringeTerms> fringeTermsOf(const MeasuredRun& run,
                                       const std::optional<Spectrum>& spectrum,
                                       const std::string& crystal, int threads = 0);

// The light behind the analyser per unit weight, for each ray's terms: linear in the
// light's Stokes vector.
std::vector<double> intensityFactors(const std::vector<FringeTerms>& terms, const Light& light);

// The weight each ray brings to the plate: its ring's, 0 for a lost ray.
std::vector<double> weightsAtPlate(const MeasuredRun& run);

// Every ray's intensity behind the analyser: its weight at the plate times its factor.
std::vector<double> rayIntensities(const MeasuredRun& run, const Light& light,
                                   const std::optional<Spectrum>& spectrum,
                                   const std::string& crystal, int threads = 0);

}  // namespace pk
