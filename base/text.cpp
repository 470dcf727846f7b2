/*
 * Fits and lower-cases text byte by byte, one byte being one character, so lowerCase keeps a
 * text's length and fitText gives exactly n bytes for a positive n.
 */
#include "base/text.h"

namespace pk {

std::string fitText(std::string_view text, int n) {
  if (n <= 0) return {};
  std::string out(text.substr(0, static_cast<size_t>(n)));
  out.resize(static_cast<size_t>(n), ' ');
  return out;
}

char lowerCase(char c) {
  // A plain char may be signed; without this the codes above 127 could be negative and miss the
  // umlaut cases.
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + ('a' - 'A'));
  switch (u) {
    case 142:  // Ä
      return static_cast<char>(132);
    case 153:  // Ö
      return static_cast<char>(148);
    case 154:  // Ü
      return static_cast<char>(129);
    default:
      return c;
  }
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerCase(c);
  return out;
}

}  // namespace pk
