/*
 * Turns the numbers given for a ray computation into either silence or one sentence of refusal.
 * The sentence is built from the caller's own name and spelling of the value, while the limits in
 * it are read from the data set, the grid or the numeric limits. Several verdicts come from
 * helpers such as checkBundleRadius and withinCapacity, so the wording here has to follow their
 * rules. Checks that take an int32_t see a value already converted, so wholeNumberFault belongs
 * before that conversion. No state is kept between calls.
 */
#include "core/run_arguments.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/bundle_grid.h"
#include "core/optics_data_set.h"

namespace pk {

namespace {

// The fewest significant digits that read back as the same number, written out without an
// exponent where that is no longer ("100", not "1e+02"). std::to_chars of floating point is
// missing from some standard libraries the program is built with.
template <typename Number>
std::string shortestText(Number value, int mostDigits, Number (*readBack)(const char*, char**)) {
  const auto text = [&](int digits) {
    char written[64];
    std::snprintf(written, sizeof written, "%.*g", digits, static_cast<double>(value));
    return std::string(written);
  };
  // Tries 1, 2, 3 ... digits until the text reads back equal. NaN and the infinities skip the
  // search, since NaN would never compare equal.
  int digits = 1;
  while (digits < mostDigits && std::isfinite(value) &&
         readBack(text(digits).c_str(), nullptr) != value) {
    ++digits;
  }
  std::string shortest = text(digits);
  // log10 of 0 is not finite, hence the test for 0. For 100 one digit suffices ("1e+02"), the
  // exponent 2 asks for three digits, and "100" is no longer, so it wins; 100000 stays "1e+05",
  // which is one character shorter.
  if (std::isfinite(value) && value != 0) {
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    if (exponent >= digits && exponent < mostDigits) {
      const std::string plain = text(exponent + 1);
      if (plain.size() <= shortest.size()) shortest = plain;
    }
  }
  return shortest;
}

}  // namespace

// 17 significant digits bring back any double, so the search ends there at the latest.
std::string numberText(double value) {
  return shortestText<double>(value, 17, std::strtod);
}

// Reading back with strtof lets the search stop at the float's own precision; 9 digits bring back
// any float.
std::string floatText(float value) {
  return shortestText<float>(value, 9, std::strtof);
}

Fault wholeNumberFault(const std::string& name, const std::string& shown, double value) {
  // Infinity equals its own rounding and NaN would pass both range tests below, so finiteness is
  // asked first. 2.5 rounds to 2 and is refused.
  if (!std::isfinite(value) || value != std::nearbyint(value)) {
    return name + " '" + shown + "' is not a whole number";
  }
  if (value < std::numeric_limits<int16_t>::min()) {
    return name + " " + shown + " is below " + std::to_string(std::numeric_limits<int16_t>::min());
  }
  if (value > std::numeric_limits<int16_t>::max()) {
    return name + " " + shown + " is above " + std::to_string(std::numeric_limits<int16_t>::max());
  }
  return std::nullopt;
}

float bundleRadiusOf(double given) {
  // Converting a double beyond the float range is undefined in C++, so the value is clamped before
  // the cast.
  return static_cast<float>(std::clamp(given, -double{FLT_MAX}, double{FLT_MAX}));
}

Fault radiusFault(const std::string& name, const std::string& shown, double given,
                  const OpticsDataSet& optics) {
  // The verdict is on the float the run keeps, not on the number as given.
  const float radius = bundleRadiusOf(given);
  const RadiusVerdict verdict = checkBundleRadius(radius, optics);
  if (verdict == RadiusVerdict::Accepted) return std::nullopt;
  if (verdict == RadiusVerdict::AboveParameterRange) {
    return name + " " + shown +
           " does not fit paramet.dat, which keeps the radius as a 32-bit integer";
  }
  if (verdict == RadiusVerdict::BelowMinimum) {
    return name + " " + shown + " is below " + floatText(kMinimumBundleRadius) + " mm";
  }
  // fh[1] holds the square of the free radius, hence the root. Whatever verdict is left at this
  // point is worded as too large.
  const double freeRadius = std::sqrt(optics.fh[1]);
  std::string fault = name + " " + shown + " is above " + numberText(freeRadius) +
                      " mm (the free radius of surface 1)";
  // A value that only its float puts above the free radius says so.
  if (given <= freeRadius) {
    // The float is widened to double so that its excess shows: floatText could print the very
    // digits the caller gave.
    fault += ": the run keeps it as the 32-bit float " + numberText(radius);
  }
  return fault;
}

Fault ringCountFault(const std::string& name, const std::string& shown, int32_t rings) {
  if (rings >= 1) return std::nullopt;
  return name + " " + shown + " is below 1";
}

// Taking a double lets a value such as 64.5 reach the test unrounded.
Fault outerRasterCountFault(const std::string& name, const std::string& shown, double outer) {
  if (isOuterRasterCount(outer)) return std::nullopt;
  return name + " " + shown + " is not one of 16, 32, 64, 128, 256, 512, 1024";
}

// The ray total in the sentence is read from the grid, so the grid must be computed before this
// call.
Fault capacityFault(const std::string& ringsName, const std::string& outerName,
                    const BundleGrid& grid) {
  if (withinCapacity(grid)) return std::nullopt;
  return "the grid of " + ringsName + " " + std::to_string(grid.ringCount) + " and " + outerName +
         " " + std::to_string(grid.outerRasterCount) + " gives " + std::to_string(grid.totalRays) +
         " rays; at most " + std::to_string(kRayCapacity) + " fit";
}

Fault reflectingSurfaceFault(const std::string& name, int32_t mirror, const OpticsDataSet& optics) {
  if (isReflectingSurfaceAllowed(mirror, optics)) return std::nullopt;
  // The limits are worked out here for the sentence alone: a last focus surface of 10 among 30
  // surfaces reads "11 ... 22". They must agree with isReflectingSurfaceAllowed, which decides.
  return name + " " + std::to_string(mirror) + " is outside " +
         std::to_string(optics.focusLastSurface + 1) + " ... " +
         std::to_string(optics.surfaceCount - 8);
}

Fault surfaceFault(const std::string& name, int32_t surface, const OpticsDataSet& optics) {
  if (surface >= 1 && surface <= optics.surfaceCount) return std::nullopt;
  return name + " " + std::to_string(surface) + " is outside 1 ... " +
         std::to_string(optics.surfaceCount);
}

}  // namespace pk
