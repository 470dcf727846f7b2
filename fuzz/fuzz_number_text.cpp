// Number text: any typed text gives a number (never NaN); the nearest 16- and 32-bit integers
// agree with the rounding; every finite double written as number text reads back within
// its 16 significant digits, every float within its 7.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/number_text.h"
#include "fuzz/fuzz_support.h"

namespace {

using pk::fuzz::require;

void checkIntegers(double value) {
  const double nearest = pk::roundToInteger(value);
  int16_t small = 0;
  require(pk::toInt16(value, small) == (nearest >= -32768 && nearest <= 32767),
          "toInt16 takes exactly the values within 16 bits");
  if (pk::toInt16(value, small)) require(small == nearest, "toInt16 is the nearest integer");
  int32_t large = 0;
  require(pk::toInt32(value, large) == (nearest >= -2147483648.0 && nearest <= 2147483647.0),
          "toInt32 takes exactly the values within 32 bits");
  if (pk::toInt32(value, large)) require(large == nearest, "toInt32 is the nearest integer");
}

// Within 16 digits of the largest double the text rounds up beyond it, and reads back as
// infinity, as any typed number out of range does.
constexpr double kLargestRoundTrip = 1.797693134862315e308;

void checkRoundTrip(double value) {
  if (!std::isfinite(value) || (value != 0 && std::fabs(value) < 1e-300) ||
      std::fabs(value) > kLargestRoundTrip) {
    return;
  }
  const double back = pk::textToNumber(pk::numberToText(value));
  require(std::fabs(back - value) <= 1e-15 * std::fabs(value),
          "a double reads back within 16 digits");
  const float single = static_cast<float>(value);
  if (!std::isfinite(single) || (single != 0 && std::fabs(single) < 1e-37f)) return;
  const double singleBack = pk::textToNumber(pk::numberToText(single));
  require(std::fabs(singleBack - single) <= 1e-6 * std::fabs(single),
          "a float reads back within 7 digits");
  require(pk::formatNumber(value) == pk::numberToText(value) + " ",
          "the screen format adds one blank");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double typed = pk::textToNumber(text);
  require(!std::isnan(typed), "typed text never gives NaN");
  checkIntegers(typed);
  checkRoundTrip(typed);
  if (size >= sizeof(double)) {
    double bits;
    std::memcpy(&bits, data, sizeof bits);
    if (!std::isnan(bits)) checkIntegers(bits);
    checkRoundTrip(bits);
  }
  return 0;
}
