#pragma once
// Conversions of 64-bit floats to and from decimal text, with the C++17
// <charconv> functions where the standard library has them for floating point, else
// (the browser build's library) with the C library's correctly rounded printf and strtod,
// which give the same digits and values.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pk {

// magnitude as d.ddd...e+XX with precision digits after the point.
inline std::string scientificText(double magnitude, int precision) {
  char buf[64];
#if defined(__cpp_lib_to_chars)
  const auto end =
      std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision).ptr;
  return std::string(buf, static_cast<size_t>(end - buf));
#else
  const int length = std::snprintf(buf, sizeof buf, "%.*e", precision, magnitude);
  return std::string(buf, static_cast<size_t>(length > 0 ? length : 0));
#endif
}

// The value of a decimal number (digits, a point, an exponent), or outOfRange set when it
// lies beyond the 64-bit float's range.
inline double decimalValue(const std::string& number, bool& outOfRange) {
  double value = 0;
#if defined(__cpp_lib_to_chars)
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  outOfRange = result.ec == std::errc::result_out_of_range;
#else
  errno = 0;
  value = std::strtod(number.c_str(), nullptr);
  outOfRange = errno == ERANGE && (value == 0 || value == HUGE_VAL || value == -HUGE_VAL);
#endif
  return value;
}

}  // namespace pk
