/*
 * Converts between UTF-8 and code page 437 through two glyph tables, which are indexed in one
 * direction and searched in the other. cp437 decodes one character at a time and looks up its
 * code; cp437ToUtf8 looks up each byte's glyph and encodes it. The two are not exact inverses: a
 * line feed goes in as code 0x0A, but comes back as the glyph U+25D9.
 */
#include "base/cp437.h"

#include <array>

namespace pk {
namespace {

constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by the code minus 0x80, so 0x81 finds U+00FC at index 1.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

char32_t cp437ToUnicode(unsigned char code) {
  if (code < 0x20) return kControlGlyphs[code];
  if (code < 0x7F) return code;
  if (code == 0x7F) return 0x2302;
  return kUpperHalf[code - 0x80];
}

int unicodeToCp437(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<int>(ch);
  if (ch < 0x20) return static_cast<int>(ch);  // control codes pass through as themselves
  for (int code = 0x80; code < 0x100; ++code) {
    if (kUpperHalf[code - 0x80] == ch) return code;
  }
  if (ch == 0x2302) return 0x7F;
  // Starts at 1 because entry 0 is the blank, which has already been returned as 0x20.
  for (int code = 1; code < 0x20; ++code) {
    if (kControlGlyphs[code] == ch) return code;
  }
  if (ch == 0x03B2) return 0xE1;  // beta, drawn like sharp s
  if (ch == 0x03BC) return 0xE6;  // Greek mu
  if (ch == 0x2211) return 0xE4;  // n-ary sum
  if (ch == 0x2126) return 0xEA;  // ohm sign
  return -1;
}

// On entry pos must be below the text's size. It moves on by at least one byte per call, so loops
// over a text come to an end, and malformed input gives U+FFFD.
char32_t decodeUtf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  int extra = 0;
  char32_t ch = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    ch = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    ch = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    ch = lead & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text takes up all that remains as one U+FFFD.
  if (pos + extra >= text.size()) {
    pos = text.size();
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      // Stops at the offending byte, not behind it, so that byte is decoded anew: C3 41 gives
      // U+FFFD and then "A".
      pos += i;
      return 0xFFFD;
    }
    // Each following byte adds six bits: C3 BC gives 3 shifted left by six, plus 0x3C, which is
    // U+00FC.
    ch = (ch << 6) | (next & 0x3F);
  }
  pos += extra + 1;
  return ch;
}

// The ranges choose one to four bytes; U+263A takes three, E2 98 BA.
void appendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const int code = unicodeToCp437(decodeUtf8(utf8, pos));
    // Characters without a code become a question mark, so each decoded character still gives one
    // byte.
    out += static_cast<char>(code < 0 ? '?' : code);
  }
  return out;
}

std::string cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  // The cast matters where plain char is signed: codes from 0x80 up would otherwise be negative.
  for (const char c : bytes) appendUtf8(out, cp437ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace pk
