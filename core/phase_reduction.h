#pragma once
// The phase difference folded into -pi .. pi for the modulo-2 pi image.
#include <optional>

namespace pk {

// What "while v > pi: v = v - 2 pi; then while v < -pi: v = v + 2 pi" gives, v a 32-bit
// float after each step (pi and 2 pi the 64-bit constants of the trace), in a bounded number
// of operations for any v. Empty where those steps never end: v is not finite, or so large
// (beyond 2^27) that a step of 2 pi no longer changes it.
std::optional<float> reduceModuloTwoPi(float v);

}  // namespace pk
