#pragma once
// Numbers as typed text and as written into screen and printer text.
#include <cstdint>
#include <string>
#include <string_view>

namespace pk {

// The longest leading decimal number of the text (blanks skipped anywhere); 0 if none.
double textToNumber(std::string_view text);

// The nearest integer, halves to the even neighbour.
double roundToInteger(double value);

// The nearest integer of a typed value, false when it does not fit the type.
bool toInt16(double value, int16_t& out);
bool toInt32(double value, int32_t& out);

// The screen number format: sign position, digits, one trailing blank.
std::string formatNumber(int32_t value);
std::string formatNumber(float value);   // 7 significant digits, exponent letter E
std::string formatNumber(double value);  // 16 significant digits, exponent letter D

// The same without the trailing blank.
std::string numberToText(int32_t value);
std::string numberToText(float value);
std::string numberToText(double value);

// A "##" field: the integer right-aligned in two characters.
std::string formatTwoDigits(int value);

}  // namespace pk
