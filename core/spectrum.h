#pragma once
// The light's spectrum: wavelengths in nm with their relative weights. A run is measured as
// the weighted mean over these samples.
#include <string>
#include <vector>

namespace pk {

struct SpectrumSample {
  double nm = 0;
  double weight = 0;
};

struct Spectrum {
  std::vector<SpectrumSample> samples;

  // One wavelength.
  static Spectrum line(double nm);
  // The given samples; the weights need not sum to 1.
  static Spectrum of(const std::vector<double>& nm, const std::vector<double>& weights);
  // A Gaussian band: `count` samples evenly spread over centre +- 1.5 FWHM (the centre alone
  // for one sample), weighted by exp(-4 ln 2 (nm - centre)^2 / FWHM^2).
  static Spectrum gaussian(double centreNm, double fwhmNm, int count);
  // A text file of two columns, nm and weight, separated by a comma, semicolon or blanks;
  // blank lines, lines starting with # and a first line that is no pair of numbers (a
  // header) are skipped.
  static Spectrum fromCsv(const std::string& path);
};

// The most samples a spectrum may have.
inline constexpr int kMostSpectrumSamples = 10000;

}  // namespace pk
