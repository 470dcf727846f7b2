/*
 * Builds a spectrum from a single wavelength, two lists, a Gaussian band or a text file, and
 * refuses unusable input by throwing std::invalid_argument. Every way of building one ends in
 * checked, so a returned spectrum has at least one sample and some weight above 0. Weights are
 * kept as given and are not scaled to a sum of 1. Samples stay in the order they came, and
 * repeated wavelengths are not merged.
 */
#include "core/spectrum.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/run_arguments.h"

namespace pk {
namespace {

// Every wavelength positive and finite, every weight finite and not negative, some light.
Spectrum checked(Spectrum spectrum) {
  if (spectrum.samples.empty()) throw std::invalid_argument("the spectrum has no samples");
  if (spectrum.samples.size() > static_cast<size_t>(kMostSpectrumSamples)) {
    throw std::invalid_argument("the spectrum has more than " +
                                std::to_string(kMostSpectrumSamples) + " samples");
  }
  double total = 0;
  for (const SpectrumSample& s : spectrum.samples) {
    // Written as a negation so that NaN is caught along with 0, negative and infinite values.
    if (!(std::isfinite(s.nm) && s.nm > 0)) {
      throw std::invalid_argument("wavelength " + numberText(s.nm) + " nm is not above 0");
    }
    if (!(std::isfinite(s.weight) && s.weight >= 0)) {
      throw std::invalid_argument("weight " + numberText(s.weight) + " is below 0");
    }
    total += s.weight;
  }
  if (!(total > 0)) throw std::invalid_argument("the spectrum's weights are all 0");
  return spectrum;
}

// The numbers of one line: the separators turned into blanks.
std::vector<double> numbersOf(std::string line, bool& numeric) {
  for (char& c : line) {
    // A comma always separates, so "550,5" is the pair 550 and 5, not a decimal number. The
    // carriage return of a Windows line ending also turns blank.
    if (c == ',' || c == ';' || c == '\t' || c == '\r') c = ' ';
  }
  std::istringstream words(line);
  std::vector<double> numbers;
  std::string word;
  numeric = true;
  while (words >> word) {
    size_t used = 0;
    try {
      numbers.push_back(std::stod(word, &used));
    } catch (const std::exception&) {
      // stod throws both for text that is no number and for one out of range. With used at 0 the
      // word counts as not numeric; "12nm" does too, because stod stops after two characters.
      used = 0;
    }
    if (used != word.size()) numeric = false;
  }
  return numbers;
}

}  // namespace

Spectrum Spectrum::line(double nm) {
  return checked({{{nm, 1}}});
}

Spectrum Spectrum::of(const std::vector<double>& nm, const std::vector<double>& weights) {
  if (nm.size() != weights.size()) {
    throw std::invalid_argument(std::to_string(nm.size()) + " wavelengths but " +
                                std::to_string(weights.size()) + " weights");
  }
  Spectrum spectrum;
  for (size_t k = 0; k < nm.size(); ++k) spectrum.samples.push_back({nm[k], weights[k]});
  return checked(spectrum);
}

Spectrum Spectrum::gaussian(double centreNm, double fwhmNm, int count) {
  if (!(std::isfinite(fwhmNm) && fwhmNm > 0)) {
    throw std::invalid_argument("FWHM " + numberText(fwhmNm) + " nm is not above 0");
  }
  if (count < 1 || count > kMostSpectrumSamples) {
    throw std::invalid_argument("samples " + std::to_string(count) + " is outside 1 ... " +
                                std::to_string(kMostSpectrumSamples));
  }
  // One sample has no spacing: the step below would divide by 0.
  if (count == 1) return line(centreNm);
  Spectrum spectrum;
  const double first = centreNm - 1.5 * fwhmNm;
  // The band is 3 FWHM wide and includes both ends: centre 550, FWHM 10 and 4 samples give 535,
  // 545, 555 and 565.
  const double step = 3 * fwhmNm / (count - 1);
  for (int k = 0; k < count; ++k) {
    const double nm = first + k * step;
    // u is the distance from the centre in FWHM. At u = 0.5 the weight is one half, at the ends (u
    // = 1.5) it is 2^-9, about 0.002. A band reaching down to 0 nm or below is refused by checked.
    const double u = (nm - centreNm) / fwhmNm;
    spectrum.samples.push_back({nm, std::exp(-4 * std::log(2.0) * u * u)});
  }
  return checked(spectrum);
}

Spectrum Spectrum::fromCsv(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::invalid_argument("cannot read the spectrum file '" + path + "'");
  Spectrum spectrum;
  std::string text;
  int lineNumber = 0;
  bool pairSeen = false;
  while (std::getline(file, text)) {
    ++lineNumber;
    const size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos || text[start] == '#') continue;
    bool numeric = false;
    const std::vector<double> numbers = numbersOf(text, numeric);
    if (numeric && numbers.size() == 2) {
      spectrum.samples.push_back({numbers[0], numbers[1]});
      pairSeen = true;
      continue;
    }
    // Before the first pair, any line with a word that is no number is passed over. A line of
    // numbers alone whose count is not two is an error even there.
    if (!pairSeen && !numeric) continue;  // a header
    throw std::invalid_argument("'" + path + "' line " + std::to_string(lineNumber) +
                                ": not two numbers (nm, weight)");
  }
  // The loop ends at the end of the file as well as on a read error; bad() tells the error, which
  // would otherwise pass for a short file.
  if (file.bad()) throw std::invalid_argument("cannot read the spectrum file '" + path + "'");
  try {
    return checked(spectrum);
  } catch (const std::invalid_argument& fault) {
    // checked knows nothing of files, so its message gets the path put in front.
    throw std::invalid_argument("'" + path + "': " + fault.what());
  }
}

}  // namespace pk
