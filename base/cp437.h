#pragma once
// Code page 437: the one table between the screen/printer bytes and Unicode.
#include <string>
#include <string_view>

namespace pk {

// The Unicode character shown for a code page 437 byte (0 shows as a blank).
char32_t cp437ToUnicode(unsigned char code);

// The code page 437 byte for a Unicode character, or -1 when the page has none.
int unicodeToCp437(char32_t ch);

// UTF-8 text (as written in the sources and in key scripts) as code page 437 bytes;
// characters without a code become '?'.
std::string cp437(std::string_view utf8);

// Code page 437 bytes as UTF-8, for screen dumps and messages on a terminal.
std::string cp437ToUtf8(std::string_view bytes);

// Decodes one UTF-8 character at pos and advances pos; malformed bytes give U+FFFD.
char32_t decodeUtf8(std::string_view text, size_t& pos);
void appendUtf8(std::string& out, char32_t ch);

}  // namespace pk
