// The colour rules of the stored-run pictures, value by value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/map_picture.h"
#include "core/phase_raster.h"
#include "core/run_parameters.h"

namespace pk {
namespace {

// Lies outside the palette entries 0 to 15, so an undrawn value stays distinct from one drawn in
// entry 0.
constexpr int kUndrawn = -1;

struct Case {
  float v;
  int colour;
};

TEST(GreyLevel, FifteenStepsHalvesToEvenAndOutOfRangeClamped) {
  // The level is 15 v rounded to the nearest integer. 0.5 gives exactly 7.5 and goes to the even
  // 8. The float nearest 1/30 lies slightly above it, so 15 v just exceeds 0.5 and gives 1, while
  // the next float below gives 0. NaN counts as level 0, unlike in the phase colours, where it is
  // undrawn.
  const Case cases[] = {{0.0f, 0},
                        {0.5f, 8},
                        {1.0f, 15},
                        {0.1f, 2},
                        {0.7f, 10},
                        // 15 v is rounded exactly, never onto a half: the float 0.3 lies
                        // just above 0.3 (15 v above 4.5), the float 0.9 just below 0.9.
                        {0.3f, 5},
                        {0.9f, 13},
                        {1 / 30.0f, 1},
                        {0.166666672f, 3},
                        {0.633333325f, 9},
                        {std::nextafter(1 / 30.0f, 0.0f), 0},
                        {-0.2f, 0},
                        {-5.0f, 0},
                        {1.04f, 15},
                        {7.0f, 15},
                        {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(greyLevel(c.v), c.colour) << c.v;
}

TEST(TotalPhaseColour, ClassesOfWidthFourAroundZero) {
  // Positive values count up from entry 8 and negative ones down from 7, one entry per width of 4:
  // 5 gives 9, -5 gives 6. A bound belongs to the inner class, so 4.0 is still 8 and the next
  // float above is 9. Up to 0.1 on either side nothing is drawn; beyond 28 the entry is 0, for
  // infinity too.
  const Case cases[] = {{5.0f, 9},
                        {-5.0f, 6},
                        {30.0f, 0},
                        {-30.0f, 0},
                        {0.1f, kUndrawn},
                        {-0.1f, kUndrawn},
                        {0.0f, kUndrawn},
                        {0.11f, 8},
                        {-0.11f, 7},
                        {3.9f, 8},
                        {4.0f, 8},
                        {4.1f, 9},
                        {-4.1f, 6},
                        // Just inside a bound of width four: still the class inside it.
                        {std::nextafter(-4.0f, 0.0f), 7},
                        {std::nextafter(4.0f, 5.0f), 9},
                        {std::nextafter(-8.0f, 0.0f), 6},
                        {27.9f, 14},
                        {28.5f, 0},
                        {-27.9f, 1},
                        {-28.5f, 0},
                        {1e30f, 0},
                        {-std::numeric_limits<float>::infinity(), 0},
                        {std::numeric_limits<float>::quiet_NaN(), kUndrawn}};
  for (const Case& c : cases) EXPECT_EQ(totalPhaseColour(c.v), c.colour) << c.v;
}

TEST(ModuloPhaseColour, ReducedIntoFourteenClasses) {
  // The value is first brought between -pi and pi, then sorted into classes about 0.45 wide: 6.4 -
  // 2 pi = 0.117 gives 8, and 100 - 32 pi = -0.53 gives 6. The float 3.1415927 is already above pi
  // and wraps round to class 1, whereas 3.1415925 stays in 14. The large whole numbers fix the
  // results far from zero: 134217728 still gets a class, 1e9 is undrawn.
  const Case cases[] = {{6.4f, 8},
                        {6.3f, kUndrawn},
                        {-3.0f, 1},
                        {0.05f, kUndrawn},
                        {0.2f, 8},
                        {0.449f, 8},
                        {0.45f, 9},
                        {1.0f, 10},
                        {2.0f, 12},
                        {3.0f, 14},
                        {-0.2f, 7},
                        {-0.6f, 6},
                        {-1.0f, 5},
                        {-1.5f, 4},
                        {-2.0f, 3},
                        {-2.244f, 2},
                        {-2.5f, 2},
                        {-2.243f, 3},
                        {3.1415925f, 14},
                        {-3.1415925f, 1},
                        {3.1415927f, 1},
                        {100.0f, 6},
                        {-100.0f, 9},
                        {12.8f, 8},
                        {std::numeric_limits<float>::quiet_NaN(), kUndrawn},
                        {std::numeric_limits<float>::infinity(), kUndrawn},
                        {3e7f, 11},
                        {16777218.0f, 11},
                        {-18854516.0f, 13},
                        {134217728.0f, 2},
                        {1e9f, kUndrawn},
                        {-1e9f, kUndrawn}};
  for (const Case& c : cases) EXPECT_EQ(moduloPhaseColour(c.v), c.colour) << c.v;
}

TEST(ModuloPhaseColour, GapsBetweenClassesTakeTheNearerBound) {
  // The values come in pairs on both sides of a gap's middle. 0.449 still belongs to class 8 and
  // 0.45 to class 9, as tested above; 0.4492 is nearer the first and gives 8, 0.4498 nearer the
  // second and gives 9.
  const Case cases[] = {{-2.6928f, 1}, {-2.6922f, 2}, {-1.7948f, 3}, {-1.7942f, 4}, {-1.3458f, 4},
                        {-1.3452f, 5}, {-0.8958f, 5}, {-0.8952f, 6}, {-0.4488f, 6}, {-0.4482f, 7},
                        {0.4492f, 8},  {0.4498f, 9},  {0.8962f, 9},  {0.8968f, 10}, {1.3462f, 10},
                        {1.3468f, 11}, {1.7952f, 11}, {1.7958f, 12}, {2.2442f, 12}, {2.2448f, 13},
                        {2.6932f, 13}, {2.6938f, 14}};
  for (const Case& c : cases) EXPECT_EQ(moduloPhaseColour(c.v), c.colour) << c.v;
}

TEST(StoredRunFit, RingCountFileLengthAndRasterSize) {
  // The second argument is the file length in bytes. 42 bytes show that a surplus is accepted.
  EXPECT_TRUE(ringCountFits(1, 42));
  EXPECT_TRUE(ringCountFits(1, 40));  // N + 9 = 10 elements of 4 bytes
  EXPECT_FALSE(ringCountFits(1, 39));
  EXPECT_FALSE(ringCountFits(0, 1000));
  EXPECT_FALSE(ringCountFits(-3, 1000));
  // Here the length is ample, so the ring count itself is refused.
  EXPECT_FALSE(ringCountFits(40000, int64_t{1} << 30));
  // 400 rings need 409 elements; one element less is refused.
  EXPECT_TRUE(ringCountFits(400, 4 * 409));
  EXPECT_FALSE(ringCountFits(400, 4 * 408));
  // Sizes 2 and 139 are the outermost accepted, tested with their refused neighbours.
  EXPECT_FALSE(rasterSizeFits(1));
  EXPECT_TRUE(rasterSizeFits(2));
  EXPECT_TRUE(rasterSizeFits(101));
  EXPECT_TRUE(rasterSizeFits(139));
  EXPECT_FALSE(rasterSizeFits(140));
}

}  // namespace
}  // namespace pk
