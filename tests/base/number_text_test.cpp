/*
 * Pins the two directions between numbers and text: reading what was typed, and writing values in
 * a fixed notation. Typed text becomes a double, which may then be rounded half to even and
 * accepted or refused as a 16 or 32 bit integer. On the way out, the type of the argument selects
 * the notation, so a float and a double of the same value can come out differently. Expected texts
 * are compared exactly, blanks included, and no test shares state with another.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pk {
namespace {

// Blanks are skipped even inside a number, so "1 2" reads as 12 and " 2 e 3 " as 2000. D works as
// an exponent letter like E. An exponent without digits is dropped ("2e+" gives 2), and text that
// starts with no number gives 0 rather than an error.
TEST(TextToNumber, ReadsTheLongestLeadingNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12.5", 12.5},
      {"1 2", 12},
      {"3.14abc", 3.14},
      {"-.5", -0.5},
      {"- .5", -0.5},
      {"2e3", 2000},
      {"u", 0},
      {"", 0},
      {"1.5,7", 1.5},
      {"0,1", 0},
      {"+7", 7},
      {"5.", 5},
      {".", 0},
      {"-", 0},
      {"+-5", 0},
      {"2E-2", 0.02},
      {"2d3", 2000},
      {"2D+3", 2000},
      {" 2 e 3 ", 2000},
      {"2e", 2},
      {"2e+", 2},
      {"2ex", 2},
      {"1.2.3", 1.2},
      {"007", 7},
      {"1e-400", 0},
      {"abc12", 0},
      {"-0", 0},
      {"12e1.5", 120},
      {"0.0000001", 1e-7},
  };
  // The comparison is exact, but -0.0 equals 0, so the "-0" row does not fix the sign of the zero.
  for (const auto& c : cases) EXPECT_EQ(textToNumber(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(textToNumber("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(textToNumber("-1e999"), -std::numeric_limits<double>::infinity());
  // Size is judged by the whole value, not by the exponent alone: 1e-11 times 1e320 is 1e309,
  // above the largest double, while 100000e-330 is 1e-325, below the smallest.
  EXPECT_EQ(textToNumber("0.00000000001e320"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(textToNumber("100000e-330"), 0);
  // This exponent is itself too large for a 32 bit integer and must still end in infinity, not
  // wrap around.
  EXPECT_EQ(textToNumber("1e99999999999999"), std::numeric_limits<double>::infinity());
}

TEST(RoundToInteger, HalvesGoToTheEvenNeighbour) {
  const struct {
    double value, rounded;
  } cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},   {3.5, 4},
               {-0.5, 0}, {-2.5, -2}, {-2.6, -3}, {2.4999, 2}};
  for (const auto& c : cases) EXPECT_EQ(roundToInteger(c.value), c.rounded) << c.value;
  // Rounding -0.5 may leave a negative zero; the conversion to an integer drops the sign, so no
  // minus is shown.
  EXPECT_EQ(formatNumber(static_cast<int32_t>(roundToInteger(-0.5))), " 0 ");
}

// The limits apply to the rounded value, not the typed one: 32767.4 becomes 32767 and fits, while
// 32767.5 lies between odd 32767 and even 32768, goes to 32768 and is refused.
TEST(TypedIntegers, ReportWhenTheValueDoesNotFit) {
  int16_t small = 0;
  EXPECT_TRUE(toInt16(32767.4, small));
  EXPECT_EQ(small, 32767);
  EXPECT_TRUE(toInt16(-32768.5, small));  // halves to even: -32768
  EXPECT_EQ(small, -32768);
  EXPECT_FALSE(toInt16(32767.5, small));
  EXPECT_FALSE(toInt16(-32769, small));
  EXPECT_FALSE(toInt16(1e10, small));
  // NaN fails every ordered comparison, so a check that looks just for values too low or too high
  // would let it pass.
  EXPECT_FALSE(toInt16(std::nan(""), small));
  EXPECT_TRUE(toInt16(2.5, small));
  EXPECT_EQ(small, 2);

  int32_t large = 0;
  EXPECT_TRUE(toInt32(2147483647.0, large));
  EXPECT_EQ(large, 2147483647);
  EXPECT_TRUE(toInt32(-2147483648.0, large));
  EXPECT_EQ(large, INT32_MIN);
  EXPECT_FALSE(toInt32(2147483647.5, large));
  EXPECT_FALSE(toInt32(-2147483649.0, large));
  EXPECT_FALSE(toInt32(std::numeric_limits<double>::infinity(), large));
  EXPECT_TRUE(toInt32(888888, large));
  EXPECT_EQ(large, 888888);
}

// A number that is not negative gets a blank where the minus would stand, and formatNumber adds a
// blank behind; numberToText leaves that last one out.
TEST(FormatNumber, Integers) {
  EXPECT_EQ(formatNumber(int32_t{0}), " 0 ");
  EXPECT_EQ(formatNumber(int32_t{5}), " 5 ");
  EXPECT_EQ(formatNumber(int32_t{-5}), "-5 ");
  EXPECT_EQ(formatNumber(int16_t{73}), " 73 ");
  EXPECT_EQ(formatNumber(int16_t{-32768}), "-32768 ");
  // INT32_MIN has no positive counterpart in 32 bits, so its digits cannot come from simply
  // negating the value.
  EXPECT_EQ(formatNumber(INT32_MIN), "-2147483648 ");
  EXPECT_EQ(formatNumber(INT32_MAX), " 2147483647 ");
  EXPECT_EQ(numberToText(int32_t{5}), " 5");
  EXPECT_EQ(numberToText(int32_t{-5}), "-5");
}

// A float shows at most seven significant digits. It stays plain while seven places on either side
// of the point are enough, otherwise it takes the E form: .0123456 needs seven places and stays,
// .01234567 would need eight and becomes 1.234567E-02. The zero before the point is left out.
TEST(FormatNumber, SingleFloats) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {2.5f, " 2.5 "},
      {1e-25f, " 1E-25 "},
      {0.5f, " .5 "},
      {-0.5f, "-.5 "},
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {1.0f, " 1 "},
      {100.0f, " 100 "},
      {0.0000001f, " .0000001 "},
      {0.00000001f, " 1E-08 "},
      {1234567.0f, " 1234567 "},
      {12345678.0f, " 1.234568E+07 "},
      {-12345678.0f, "-1.234568E+07 "},
      {9999999.0f, " 9999999 "},
      {10000000.0f, " 1E+07 "},
      {9999999.5f, " 1E+07 "},          // rounds to 10000000 as a float already
      {0.99999999f, " 1 "},             // rounds to 1 as a float already
      {999999.94f, " 999999.9 "},       // seven digits: plain
      {999999.97f, " 1000000 "},        // rounds up to a new digit, still plain
      {0.1234567f, " .1234567 "},       // seven significant digits after the point
      {0.01234567f, " 1.234567E-02 "},  // a zero plus seven digits is too many
      {0.0123456f, " .0123456 "},       // a zero plus six digits fits
      {0.00000012f, " 1.2E-07 "},       // six zeros plus two digits do not fit
      {-0.0000001f, "-.0000001 "},
      {0.1f, " .1 "},
      {0.099999994f, " 9.999999E-02 "},  // the float below 0.1: a zero and seven digits
      {3.4028235e38f, " 3.402823E+38 "},
      {1.4e-45f, " 1.401298E-45 "},
      {123.456f, " 123.456 "},
      {-51.725f, "-51.725 "},
      {12345.67f, " 12345.67 "},
      {12345.675f, " 12345.67 "},  // the float nearest is 12345.6748...
      {1e6f, " 1000000 "},
      {1.5e7f, " 1.5E+07 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
  }
  EXPECT_EQ(numberToText(2.5f), " 2.5");
  EXPECT_EQ(numberToText(-2.5f), "-2.5");
}

// Doubles follow the same scheme with sixteen digits and the letter D. The digits come from
// rounding the stored value, not from the shortest text that reads back: 0.1 + 0.2 is slightly
// above 0.3 and shows as .3, while 80.79 shows its error in the sixteenth digit.
TEST(FormatNumber, DoubleFloats) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {240.0, " 240 "},
      {0.0, " 0 "},
      {1.000000001, " 1.000000001 "},
      {0.017453292519943278, " 1.745329251994328D-02 "},
      {0.5, " .5 "},
      {1e-15, " .000000000000001 "},
      {1e-16, " .0000000000000001 "},  // fifteen zeros after the point and one digit
      {1e-17, " 1D-17 "},
      {1.5e-16, " 1.5D-16 "},
      {1234567890123456.0, " 1234567890123456 "},
      {12345678901234567.0, " 1.234567890123457D+16 "},
      {9999999999999999.0, " 1D+16 "},  // not a double: the nearest is 10^16
      {999999999999999.9, " 999999999999999.9 "},
      {0.1, " .1 "},
      {0.1 + 0.2, " .3 "},
      {2.0 / 3.0, " .6666666666666666 "},
      {-2.0 / 3.0, "-.6666666666666666 "},
      {1.0 / 3.0 / 10.0, " 3.333333333333333D-02 "},
      {1e100, " 1D+100 "},
      {-1e-100, "-1D-100 "},
      {12345678.0, " 12345678 "},
      {120.0 * 120.0 / 2, " 7200 "},
      {0.0006328, " .0006328 "},
      {(1.54295 + 1.55202) / 2, " 1.547485 "},
      {80.79, " 80.79000000000001 "},  // the nearest double is 80.790000000000006...
      {-51.725, "-51.725 "},           // the nearest double is -51.725000000000001...
  };
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

// Values shown after a round trip through the stored form, as the review of a data set
// shows them: radius 1 / (1 / R), diameter 2 * sqrt((d / 2)^2).
TEST(FormatNumber, StoredValuesShownBack) {
  const double radius = -51.725;
  const double curvature = 1 / radius;
  EXPECT_EQ(numberToText(1 / curvature), "-51.725");
  const double diameter = 19.8;
  // Here 9.9 * 19.8 / 2 gives about 98.01, whose root doubled must show as 19.8 again, without
  // stray digits from the rounding in between.
  const double squaredHalf = (diameter / 2) * diameter / 2;
  EXPECT_EQ(numberToText(2 * std::sqrt(squaredHalf)), " 19.8");
  EXPECT_EQ(numberToText(3.0 * 0.017453292519943278 / 0.017453292519943278), " 3");
}

// The sign column is kept for these too, so infinity and NaN start with a blank.
TEST(FormatNumber, NumbersThatAreNoNumbers) {
  EXPECT_EQ(numberToText(std::numeric_limits<double>::infinity()), " Inf");
  EXPECT_EQ(numberToText(-std::numeric_limits<float>::infinity()), "-Inf");
  EXPECT_EQ(numberToText(std::nan("")), " NaN");
}

// The padding is a blank, not a zero: 7 gives " 7".
TEST(FormatTwoDigits, RightAlignsInTwoCharacters) {
  EXPECT_EQ(formatTwoDigits(45), "45");
  EXPECT_EQ(formatTwoDigits(0), " 0");
  EXPECT_EQ(formatTwoDigits(7), " 7");
  EXPECT_EQ(formatTwoDigits(59), "59");
}

}  // namespace
}  // namespace pk
