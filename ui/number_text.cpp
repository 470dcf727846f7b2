// Placeholder until this piece is built.
#include "ui/number_text.h"

namespace pk {

double textToNumber(std::string_view) { return 0; }
double roundToInteger(double v) { return v; }
// Writes out on each call, whatever the argument, so the caller's variable holds a defined value
// afterwards. toInt32 does the same with its wider type.
bool toInt16(double, int16_t& out) { out = 0; return true; }
bool toInt32(double, int32_t& out) { out = 0; return true; }
std::string formatNumber(int32_t) { return {}; }
std::string formatNumber(float) { return {}; }
std::string formatNumber(double) { return {}; }
std::string numberToText(int32_t) { return {}; }
std::string numberToText(float) { return {}; }
std::string numberToText(double) { return {}; }
std::string formatTwoDigits(int) { return {}; }

}  // namespace pk
