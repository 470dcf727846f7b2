#pragma once
// Small text helpers on code page 437 text.
#include <string>
#include <string_view>

namespace pk {

// The text padded with blanks or cut to exactly n characters (n <= 0: empty).
std::string fitText(std::string_view text, int n);

// Lower case as the menus use it: ASCII plus the three umlauts of code page 437.
char lowerCase(char c);
std::string lowerCase(std::string_view text);

}  // namespace pk
