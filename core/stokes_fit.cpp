/*
 * Fits an image as a weighted sum of four basis images, one for each of S0 to S3, by linear least
 * squares. Components given as fixed are subtracted first, and those the images cannot tell apart
 * are named and left out, since they would make the normal equations singular. The rest are
 * solved, refined once and given errors from photon noise. The degree and angle of linear
 * polarization follow from S0, S1 and S2 with the same covariance, so the covariance has to be
 * complete before they are derived.
 */
#include "core/stokes_fit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pk {
namespace {

using Matrix = std::vector<std::vector<double>>;

// The eigenvectors (columns) and eigenvalues of a small symmetric matrix, by Jacobi turns.
struct Eigen {
  std::vector<double> values;
  Matrix vectors;
};
// Each turn makes one off-diagonal pair zero and may disturb the others, so whole sweeps are
// repeated until the off-diagonal squares nearly vanish, or 100 times. The eigenvalues then stand
// on the diagonal, unsorted, and column k of vectors belongs to value k.
Eigen eigenOf(Matrix a) {
  const size_t n = a.size();
  Matrix v(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i) v[i][i] = 1;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (size_t p = 0; p < n; ++p) {
      for (size_t q = p + 1; q < n; ++q) off += a[p][q] * a[p][q];
    }
    if (off < 1e-300) break;
    for (size_t p = 0; p < n; ++p) {
      for (size_t q = p + 1; q < n; ++q) {
        if (a[p][q] == 0) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        // t is the tangent of the turn, the smaller of two solutions, so no turn exceeds 45
        // degrees. Equal diagonal elements give theta 0, which must count as positive: a sign of 0
        // would mean no turn at all. For the matrix of four ones t is 1, and the eigenvalues come
        // out as 0 and 2.
        const double t = (theta >= 0 ? 1 : -1) / (std::abs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        // Columns first, then rows: together they keep the matrix symmetric. The old pair is
        // copied before either element is overwritten.
        for (size_t k = 0; k < n; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (size_t k = 0; k < n; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        // The eigenvectors gather the same turns, on columns alone.
        for (size_t k = 0; k < n; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
    }
  }
  Eigen e;
  for (size_t i = 0; i < n; ++i) e.values.push_back(a[i][i]);
  e.vectors = v;
  return e;
}

// The inverse of a symmetric positive definite matrix (Gauss-Jordan with pivoting).
Matrix inverseOf(Matrix a) {
  const size_t n = a.size();
  Matrix inv(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i) inv[i][i] = 1;
  for (size_t col = 0; col < n; ++col) {
    // The largest element left in the column becomes the divisor, which limits rounding errors. A
    // singular matrix would leave a divisor of 0, so callers must keep dependent components out.
    size_t pivot = col;
    for (size_t r = col + 1; r < n; ++r) {
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    }
    // Both matrices take the same row steps, so that inv ends as the inverse once a has become the
    // identity.
    std::swap(a[col], a[pivot]);
    std::swap(inv[col], inv[pivot]);
    const double d = a[col][col];
    for (size_t k = 0; k < n; ++k) {
      a[col][k] /= d;
      inv[col][k] /= d;
    }
    for (size_t r = 0; r < n; ++r) {
      if (r == col || a[r][col] == 0) continue;
      const double f = a[r][col];
      for (size_t k = 0; k < n; ++k) {
        a[r][k] -= f * a[col][k];
        inv[r][k] -= f * inv[col][k];
      }
    }
  }
  return inv;
}

std::vector<double> times(const Matrix& m, const std::vector<double>& x) {
  // An empty matrix with an empty vector gives an empty result, which fitStokes needs when nothing
  // is left to fit.
  std::vector<double> y(m.size(), 0.0);
  for (size_t i = 0; i < m.size(); ++i) {
    for (size_t j = 0; j < x.size(); ++j) y[i] += m[i][j] * x[j];
  }
  return y;
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (size_t p = 0; p < a.size(); ++p) sum += a[p] * b[p];
  return sum;
}

// Components whose images are nothing, or a combination of the others' (up to rounding).
std::vector<int> unseenComponents(const std::array<std::vector<double>, 4>& basis,
                                  const std::vector<int>& free) {
  // Looks at the free components alone: of two proportional images both are unseen, but fixing one
  // of them makes the other measurable.
  std::vector<int> unseen, seen;
  for (const int i : free) {
    (dot(basis[i], basis[i]) > 0 ? seen : unseen).push_back(i);
  }
  // Without this return the search for the largest eigenvalue would read from an empty list.
  if (seen.empty()) return unseen;
  Matrix g(seen.size(), std::vector<double>(seen.size(), 0.0));
  for (size_t a = 0; a < seen.size(); ++a) {
    for (size_t b = 0; b < seen.size(); ++b) {
      // Dividing by both lengths leaves the cosine between two images, with 1 on the diagonal, so
      // the thresholds below do not depend on how bright an image is.
      g[a][b] =
          dot(basis[seen[a]], basis[seen[b]]) /
          std::sqrt(dot(basis[seen[a]], basis[seen[a]]) * dot(basis[seen[b]], basis[seen[b]]));
    }
  }
  const Eigen e = eigenOf(g);
  const double largest = *std::max_element(e.values.begin(), e.values.end());
  for (size_t a = 0; a < seen.size(); ++a) {
    for (size_t k = 0; k < seen.size(); ++k) {
      // An eigenvalue near 0 marks a mixture of images that cancels out, and each component with a
      // share in it is undetermined. Two proportional images give the eigenvalues 0 and 2, and the
      // vector for 0 has shares of about 0.707 in size, so both are named.
      if (e.values[k] < 1e-10 * largest && std::abs(e.vectors[a][k]) > 1e-6) {
        unseen.push_back(seen[a]);
        // One such mixture is enough; going on could list the component twice.
        break;
      }
    }
  }
  // Images of nothing were put in first, so the order of the components has to be restored.
  std::sort(unseen.begin(), unseen.end());
  return unseen;
}

constexpr double kDegreesPerRadian = 180 / 3.14159265358979323846;

// A value of S0, S1, S2 and its gradient, with the error the covariance gives it.
struct Derived {
  double value, error;
};
// Propagates errors to first order: the variance is gradient * covariance * gradient, mixed terms
// included. Rounding can push it slightly below 0, which the root must not see.
Derived derived(double value, const std::array<double, 4>& gradient,
                const std::array<std::array<double, 4>, 4>& covariance) {
  double variance = 0;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) variance += gradient[i] * covariance[i][j] * gradient[j];
  }
  return {value, std::sqrt(std::max(0.0, variance))};
}

}  // namespace

// Inputs are refused by exception when sizes differ or a pixel is not finite. Components that
// cannot be measured are no error: they get no value here and are named in unobservable, and
// whatever they add to the image stays in the residual.
StokesFit fitStokes(const std::array<std::vector<double>, 4>& basis,
                    const std::vector<double>& image,
                    const std::array<std::optional<double>, 4>& fixed) {
  for (const std::vector<double>& b : basis) {
    if (b.size() != image.size()) {
      throw std::invalid_argument("the image has " + std::to_string(image.size()) +
                                  " pixels, the instrument's " + std::to_string(b.size()));
    }
  }
  for (const double v : image) {
    if (!std::isfinite(v))
      throw std::invalid_argument("the image holds a value that is not finite");
  }
  std::vector<int> free;
  for (int i = 0; i < 4; ++i) {
    if (!fixed[i]) free.push_back(i);
  }
  const std::vector<int> unseen = unseenComponents(basis, free);
  std::vector<int> fitted;
  for (const int i : free) {
    if (std::find(unseen.begin(), unseen.end(), i) == unseen.end()) fitted.push_back(i);
  }
  // What the known components leave of the image.
  std::vector<double> rest = image;
  for (int i = 0; i < 4; ++i) {
    if (!fixed[i]) continue;
    for (size_t p = 0; p < rest.size(); ++p) rest[p] -= *fixed[i] * basis[i][p];
  }
  const size_t n = fitted.size();
  // The normal equations: g holds the products of the fitted images with each other, rhs their
  // products with what is left of the image.
  Matrix g(n, std::vector<double>(n, 0.0));
  std::vector<double> rhs(n, 0.0);
  for (size_t a = 0; a < n; ++a) {
    rhs[a] = dot(basis[fitted[a]], rest);
    for (size_t b = 0; b < n; ++b) g[a][b] = dot(basis[fitted[a]], basis[fitted[b]]);
  }
  const Matrix inverse = n ? inverseOf(g) : Matrix{};
  std::vector<double> x = times(inverse, rhs);
  // One refinement against the residual takes back what the normal equations lose.
  std::vector<double> residual = rest;
  // Changes residual in place. It has to run with x first and then with the correction, so that
  // residual ends up belonging to the final x.
  const auto subtractModel = [&](const std::vector<double>& coefficients) {
    for (size_t a = 0; a < n; ++a) {
      for (size_t p = 0; p < residual.size(); ++p) {
        residual[p] -= coefficients[a] * basis[fitted[a]][p];
      }
    }
  };
  subtractModel(x);
  std::vector<double> correction(n, 0.0);
  for (size_t a = 0; a < n; ++a) correction[a] = dot(basis[fitted[a]], residual);
  correction = times(inverse, correction);
  subtractModel(correction);
  for (size_t a = 0; a < n; ++a) x[a] += correction[a];

  StokesFit fit;
  double squares = 0;
  for (const double r : residual) squares += r * r;
  // Root mean square over the pixels, in the image's own units.
  fit.residual = image.empty() ? 0 : std::sqrt(squares / image.size());
  // Poisson: each pixel's variance is its expected count, the fitted image.
  Matrix spread(n, std::vector<double>(n, 0.0));
  for (size_t p = 0; p < image.size(); ++p) {
    // Image minus residual is the whole model, fixed components included, because their light adds
    // noise too. Negative model values count as no light.
    const double expected = std::max(0.0, image[p] - residual[p]);
    if (expected == 0) continue;
    for (size_t a = 0; a < n; ++a) {
      const double ba = basis[fitted[a]][p] * expected;
      for (size_t b = 0; b < n; ++b) spread[a][b] += ba * basis[fitted[b]][p];
    }
  }
  // Indexed by component number, not by place in the fit: rows and columns of fixed or unseen
  // components stay 0 and add nothing to derived errors.
  std::array<std::array<double, 4>, 4> covariance{};
  for (size_t a = 0; a < n; ++a) {
    for (size_t b = 0; b < n; ++b) {
      double c = 0;
      for (size_t k = 0; k < n; ++k) {
        // With spread as the covariance of rhs, that of the solution is inverse * spread *
        // inverse. Plain inverse alone would assume equal noise in every pixel.
        for (size_t l = 0; l < n; ++l) c += inverse[a][k] * spread[k][l] * inverse[l][b];
      }
      covariance[fitted[a]][fitted[b]] = c;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (fixed[i]) {
      fit.stokes[i] = *fixed[i];
      fit.errors[i] = 0.0;
    }
  }
  for (size_t a = 0; a < n; ++a) {
    fit.stokes[fitted[a]] = x[a];
    fit.errors[fitted[a]] = std::sqrt(std::max(0.0, covariance[fitted[a]][fitted[a]]));
  }
  for (const int i : unseen) fit.unobservable.push_back("S" + std::to_string(i));
  // S3 plays no part in linear polarization, so it may be missing. S0 is a divisor and must not be
  // 0.
  if (fit.stokes[0] && fit.stokes[1] && fit.stokes[2] && *fit.stokes[0] != 0) {
    const double s0 = *fit.stokes[0], s1 = *fit.stokes[1], s2 = *fit.stokes[2];
    const double linear = std::hypot(s1, s2);
    const double dolp = linear / s0;
    // Derivatives by S0 to S3. S0 = 2, S1 = 0.6 and S2 = 0.8 give linear 1 and a degree of 0.5,
    // which falls by 0.25 per unit of S0. At linear 0 the slopes by S1 and S2 have no value and
    // are set to 0.
    const std::array<double, 4> dDolp = {-dolp / s0, linear > 0 ? s1 / (linear * s0) : 0,
                                         linear > 0 ? s2 / (linear * s0) : 0, 0};
    const Derived d = derived(dolp, dDolp, covariance);
    fit.dolp = d.value;
    fit.dolpError = d.error;
    // Without linear polarization there is no direction, so the angle is not set here.
    if (linear > 0) {
      const double q = linear * linear;
      const std::array<double, 4> dAolp = {0, -s2 / (2 * q) * kDegreesPerRadian,
                                           s1 / (2 * q) * kDegreesPerRadian, 0};
      // Half the angle of (S1, S2), from -90 to 90 degrees; 0.6 and 0.8 give about 26.6. The
      // gradient is already in degrees, so the error is too.
      const Derived a = derived(std::atan2(s2, s1) / 2 * kDegreesPerRadian, dAolp, covariance);
      fit.aolp = a.value;
      fit.aolpError = a.error;
    }
  }
  return fit;
}

}  // namespace pk
