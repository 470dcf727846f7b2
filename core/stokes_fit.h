#pragma once
// The incoming light's Stokes vector fitted back from a detector image: the image is linear
// in S, so S follows by linear least squares over the pixels from the instrument's image of
// each unit Stokes component. Its standard errors assume the image holds photon counts
// (Poisson noise); a component the instrument cannot see is named instead of fitted.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace pk {

struct StokesFit {
  // None where the component is unobservable.
  std::array<std::optional<double>, 4> stokes;
  std::array<std::optional<double>, 4> errors;
  // The degree of linear polarisation sqrt(S1^2 + S2^2) / S0 and its angle
  // atan2(S2, S1) / 2 in degrees, when S0, S1 and S2 are all known.
  std::optional<double> dolp, dolpError, aolp, aolpError;
  // The root mean square of image minus fitted image over the pixels.
  double residual = 0;
  // "S0" ... "S3": the components no image of this instrument tells apart.
  std::vector<std::string> unobservable;
};

// basis[i]: the image of the unit component i in the image's own units. fixed[i]: a
// component taken as known instead of fitted. Throws std::invalid_argument when the
// image's size differs from the basis images'.
StokesFit fitStokes(const std::array<std::vector<double>, 4>& basis,
                    const std::vector<double>& image,
                    const std::array<std::optional<double>, 4>& fixed = {});

}  // namespace pk
