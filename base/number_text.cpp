#include "base/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/float_chars.h"

namespace pk {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads typed text character by character, blanks skipped wherever they stand.
class TypedText {
 public:
  explicit TypedText(std::string_view text) : text_(text) {}

  char peek() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void next() { ++pos_; }
  size_t position() const { return pos_; }
  void rewind(size_t pos) { pos_ = pos; }

  // Appends the digits that follow to out; returns how many there were.
  int takeDigits(std::string& out) {
    int count = 0;
    while (isDigit(peek())) {
      out += peek();
      next();
      ++count;
    }
    return count;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The power of ten of the first significant digit of a mantissa that is not zero.
int leadingPowerOfTen(const std::string& mantissa) {
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first = mantissa.find_first_of("123456789");
  if (first < point) return static_cast<int>(point - first) - 1;
  return -static_cast<int>(first - point);
}

// An exponent's digits as a number, saturated far beyond any float's range.
int saturatedExponent(const std::string& signAndDigits) {
  int value = 0;
  for (const char c : signAndDigits) {
    if (isDigit(c)) value = std::min(value * 10 + (c - '0'), 1000000);
  }
  return !signAndDigits.empty() && signAndDigits[0] == '-' ? -value : value;
}

// A typed number beyond the range of a 64-bit float: infinity, or zero when it is too small.
double outOfRange(const std::string& mantissa, const std::string& exponent) {
  const bool huge = leadingPowerOfTen(mantissa) + saturatedExponent(exponent) > 0;
  return huge ? std::numeric_limits<double>::infinity() : 0.0;
}

// A decimal rounded to a number of significant digits: the digits without trailing zeros
// and the power of ten of the first one.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal roundToSignificant(double magnitude, int significantDigits) {
  // d.ddd...e+XX (or de+XX for a single digit).
  const std::string text = scientificText(magnitude, significantDigits - 1);
  const size_t e = text.find('e');
  Decimal decimal;
  for (size_t i = 0; i < e; ++i) {
    if (text[i] != '.') decimal.digits += text[i];
  }
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') decimal.digits.pop_back();
  decimal.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return decimal;
}

// The plain form needs the integer digits, or the zeros after the decimal point before the
// first significant digit plus the significant digits.
bool fitsPlainForm(const Decimal& d, int significantDigits) {
  const int digitsNeeded =
      d.exponent >= 0 ? d.exponent + 1 : -d.exponent - 1 + static_cast<int>(d.digits.size());
  return digitsNeeded <= significantDigits;
}

std::string plainForm(const Decimal& d) {
  if (d.exponent < 0)
    return "." + std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
  const size_t integerDigits = static_cast<size_t>(d.exponent) + 1;
  if (d.digits.size() <= integerDigits) {
    return d.digits + std::string(integerDigits - d.digits.size(), '0');
  }
  return d.digits.substr(0, integerDigits) + "." + d.digits.substr(integerDigits);
}

std::string exponentForm(const Decimal& d, char letter) {
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "%c%c%02d", letter, d.exponent < 0 ? '-' : '+',
                std::abs(d.exponent));
  return text + exponent;
}

// The number text of a float without the trailing blank: sign position, then the digits.
std::string floatText(double value, int significantDigits, char exponentLetter) {
  const std::string sign = value < 0 ? "-" : " ";
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return sign + "Inf";
  if (value == 0) return " 0";
  const Decimal d = roundToSignificant(std::fabs(value), significantDigits);
  return sign +
         (fitsPlainForm(d, significantDigits) ? plainForm(d) : exponentForm(d, exponentLetter));
}

constexpr int kSingleDigits = 7;
constexpr int kDoubleDigits = 16;

}  // namespace

double textToNumber(std::string_view text) {
  TypedText in(text);
  bool negative = false;
  if (in.peek() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    in.next();
  }
  std::string mantissa;
  int digits = in.takeDigits(mantissa);
  if (in.peek() == '.') {
    in.next();
    mantissa += '.';
    digits += in.takeDigits(mantissa);
  }
  if (digits == 0) return 0;

  std::string exponent;
  const size_t beforeExponent = in.position();
  const char letter = in.peek();
  if (letter == 'e' || letter == 'E' || letter == 'd' || letter == 'D') {
    in.next();
    std::string sign;
    if (in.peek() == '+' || in.peek() == '-') {
      sign = in.peek();
      in.next();
    }
    std::string exponentDigits;
    if (in.takeDigits(exponentDigits) > 0) {
      exponent = sign + exponentDigits;
    } else {
      in.rewind(beforeExponent);
    }
  }

  const std::string number = exponent.empty() ? mantissa : mantissa + "e" + exponent;
  bool beyondRange = false;
  double value = decimalValue(number, beyondRange);
  if (beyondRange) value = outOfRange(mantissa, exponent);
  return negative ? -value : value;
}

double roundToInteger(double value) {
  return std::nearbyint(value);
}

bool toInt16(double value, int16_t& out) {
  const double rounded = roundToInteger(value);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return false;
  out = static_cast<int16_t>(rounded);
  return true;
}

bool toInt32(double value, int32_t& out) {
  const double rounded = roundToInteger(value);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return false;
  out = static_cast<int32_t>(rounded);
  return true;
}

std::string numberToText(int32_t value) {
  return (value < 0 ? "" : " ") + std::to_string(value);
}
std::string numberToText(float value) {
  return floatText(value, kSingleDigits, 'E');
}
std::string numberToText(double value) {
  return floatText(value, kDoubleDigits, 'D');
}

std::string formatNumber(int32_t value) {
  return numberToText(value) + " ";
}
std::string formatNumber(float value) {
  return numberToText(value) + " ";
}
std::string formatNumber(double value) {
  return numberToText(value) + " ";
}

std::string formatTwoDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", value);
  return buf;
}

}  // namespace pk
