// The modulo-2 pi reduction against the plain loop it stands for.
#include "core/phase_reduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace pk {
namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kTwoPi = 6.28318530717958;

// The loop step by step, as the image's rule states it.
float stepLoop(float v) {
  while (v > kPi) v = static_cast<float>(v - kTwoPi);
  while (v < -kPi) v = static_cast<float>(v + kTwoPi);
  return v;
}

void expectAsTheLoop(float v) {
  const std::optional<float> reduced = reduceModuloTwoPi(v);
  ASSERT_TRUE(reduced.has_value()) << v;
  EXPECT_EQ(*reduced, stepLoop(v)) << std::hexfloat << v;
}

TEST(PhaseReduction, LargePhasesAsTheLoopGivesThem) {
  // Random values of either sign in each binade from 2^20 to 2^27, fewer where the loop
  // takes longer.
  struct Binade {
    int exponent;
    int count;
  };
  const Binade binades[] = {{20, 80}, {21, 50}, {22, 30}, {23, 20}, {24, 10}, {25, 6}, {26, 4}};
  std::mt19937 random(12);
  std::uniform_real_distribution<float> mantissa(1, 2);
  std::vector<float> values;
  for (const Binade& b : binades) {
    for (int k = 0; k < b.count; ++k) {
      const float v = std::ldexp(mantissa(random), b.exponent);
      values.push_back(k % 2 == 0 ? v : -v);
    }
  }
  // Binade bottoms, where the steps change their size; 2^27 is the largest value the loop
  // still moves, by half an ulp down into the binade below.
  for (const int e : {20, 22, 24, 25, 26}) {
    const float bottom = std::ldexp(1.0f, e);
    for (const float v : {bottom, std::nextafter(bottom, 0.0f), std::nextafter(bottom, 1e30f),
                          bottom + 8, bottom + 16}) {
      values.push_back(e % 4 == 0 ? v : -v);
    }
  }
  values.insert(values.end(), {134217728.0f, -134217728.0f, std::nextafter(134217728.0f, 0.0f),
                               -18854516.0f, 3e7f, 16777218.0f, 5e6f});
  for (const float v : values) expectAsTheLoop(v);
}

TEST(PhaseReduction, SmallPhasesAsTheLoopGivesThem) {
  const float values[] = {0.0f,
                          -0.0f,
                          1e-30f,
                          3.1415925f,
                          3.1415927f,
                          -3.1415927f,
                          6.2831855f,
                          6.3f,
                          6.4f,
                          -6.4f,
                          12.8f,
                          100.0f,
                          -100.0f,
                          16.0f,
                          std::nextafter(16.0f, 0.0f),
                          24.0f,
                          std::nextafter(24.0f, 0.0f),
                          1000.5f,
                          -65536.0f,
                          123456.79f,
                          -987654.3f,
                          std::numeric_limits<float>::denorm_min()};
  for (const float v : values) expectAsTheLoop(v);
  // Every binade from 4 up, from its bottom, its top and its middle.
  for (int e = 2; e < 20; ++e) {
    const float bottom = std::ldexp(1.0f, e);
    for (const float v : {bottom, std::nextafter(2 * bottom, 0.0f), 1.37f * bottom}) {
      expectAsTheLoop(v);
      expectAsTheLoop(-v);
    }
  }
}

TEST(PhaseReduction, NothingWhereTheLoopNeverEnds) {
  const float unmoved[] = {std::nextafter(134217728.0f, 1e30f), 2.5e8f, 1e9f, 3e38f,
                           std::numeric_limits<float>::max()};
  for (const float v : unmoved) {
    for (const float w : {v, -v}) {
      // A step of 2 pi leaves the value where it is, so the loop would go on for ever.
      ASSERT_EQ(static_cast<float>(w - std::copysign(kTwoPi, w)), w);
      EXPECT_FALSE(reduceModuloTwoPi(w).has_value()) << w;
    }
  }
  EXPECT_FALSE(reduceModuloTwoPi(std::numeric_limits<float>::infinity()).has_value());
  EXPECT_FALSE(reduceModuloTwoPi(-std::numeric_limits<float>::infinity()).has_value());
  EXPECT_FALSE(reduceModuloTwoPi(std::numeric_limits<float>::quiet_NaN()).has_value());
}

}  // namespace
}  // namespace pk
