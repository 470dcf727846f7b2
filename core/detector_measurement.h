#pragma once
// A run measured as the polariscope's detector records it: the light and instrument around
// the plate, the spectrum and crystal, the detector's pixels over the receiver, optional
// photon noise; and the incoming light fitted back from such an image.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/detector_image.h"
#include "core/polarisation.h"
#include "core/spectrum.h"
#include "core/stokes_fit.h"

namespace pk {

struct DetectorSetup {
  Light light;
  std::optional<Spectrum> spectrum;  // none: the data set's wavelength
  std::string crystal = "data";
  DetectorFrame frame;
  int threads = 0;  // 0: all hardware threads
};

struct PhotonNoise {
  double photons = 0;  // the mean count of the brightest pixel
  uint64_t seed = 0;
};

// flux: the light reaching each pixel; intensity: the light behind the analyser, as photon
// counts when noise was asked for (countsPerUnit counts for a unit of light, else 1).
struct DetectorMeasurement {
  DetectorFrame frame;
  std::vector<double> flux, intensity;
  double countsPerUnit = 1;
};

// Throws std::invalid_argument for light, spectrum, crystal, frame or noise that cannot be.
DetectorMeasurement measureDetector(const MeasuredRun& run, const DetectorSetup& setup,
                                    const std::optional<PhotonNoise>& noise = std::nullopt);

// The Stokes vector of the incoming light from an image of the setup's pixels, in units of
// countsPerUnit per unit of light (a measurement's own countsPerUnit for its image).
StokesFit fitStokesOfImage(const MeasuredRun& run, const DetectorSetup& setup, double countsPerUnit,
                           const std::vector<double>& image,
                           const std::array<std::optional<double>, 4>& known = {});

}  // namespace pk
