#include "core/phase_reduction.h"

#include <cmath>

#include "base/angles.h"

namespace pk {
namespace {

// Above 2 pi, so that a float this far above the bottom of its binade steps down within it.
constexpr double kStepRoom = 8;

float stepDown(float v) {
  return static_cast<float>(v - kTwoPi);
}

// "While v > pi: v = v - 2 pi" for a finite v, many steps at once. Let [b, 2b) be the binade
// of v. For every w there with w - 2 pi >= b, the step rounds w - 2 pi to the double grid
// b 2^-52 and then to the float grid u = b 2^-23; w lies on both grids (on an even point of
// the finer one), and 2 pi as rounded to the double grid is never half-way on the float
// grid, so both roundings take the same amount off every such w: each of those steps moves
// w by the same number of ulps. They are counted and taken at once, exactly (every value is
// a multiple of u below 2^27). The last steps of the binade, whose results fall below b,
// are taken one by one, so the loop turns a few times per binade.
std::optional<float> lowerToPi(float v) {
  while (v > kPi) {
    const float next = stepDown(v);
    // 2 pi is less than half an ulp of v: the step never moves it.
    if (next == v) return std::nullopt;
    const double binadeBottom = std::ldexp(1.0, std::ilogb(v));
    const double room = v - (binadeBottom + kStepRoom);
    if (room < 0) {
      v = next;
      continue;
    }
    const double step = double{v} - next;
    const double steps = std::floor(room / step) + 1;
    v = static_cast<float>(v - steps * step);
  }
  return v;
}

}  // namespace

std::optional<float> reduceModuloTwoPi(float v) {
  if (!std::isfinite(v)) return std::nullopt;
  // Rounding is symmetric, so adding 2 pi to -w gives exactly minus w - 2 pi: the loop that
  // lifts a negative phase is the lowering loop mirrored. The lowering loop never ends
  // below -pi, so only one of the two loops runs.
  if (v < -kPi) {
    const std::optional<float> lowered = lowerToPi(-v);
    if (!lowered) return std::nullopt;
    return -*lowered;
  }
  return lowerToPi(v);
}

}  // namespace pk
