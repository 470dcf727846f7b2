// File name patterns and code page 437: a pattern of any text is an 8.3 form that parses to
// itself, "*.*" takes every name, a plain 8.3 name matches its own pattern, case does not
// matter; every code page 437 byte but 0 comes back from its Unicode character, and UTF-8
// of any bytes is decoded step by step.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "fuzz/fuzz_support.h"
#include "ui/file_patterns.h"

namespace {

using pk::fuzz::require;

std::string upperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// An 8.3 name of letters, digits and "_" from the bytes.
std::string plainName(std::string_view bytes) {
  static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
  std::string name;
  const size_t base = 1 + (bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % 8);
  const size_t extension = bytes.size() < 2 ? 0 : static_cast<unsigned char>(bytes[1]) % 4;
  for (size_t k = 0; k < base + extension; ++k) {
    if (k == base) name += '.';
    const unsigned char b = k + 2 < bytes.size() ? static_cast<unsigned char>(bytes[k + 2]) : 0;
    name += kCharacters[b % (sizeof kCharacters - 1)];
  }
  return name;
}

void checkPatterns(std::string_view text, std::string_view name) {
  const std::string pattern = pk::parsePattern(text);
  require(pk::parsePattern(pattern) == pattern, "a parsed pattern parses to itself");
  require(pk::normalizePattern(pattern) == pattern || pattern.find('.') == std::string::npos,
          "a parsed pattern with its dot is normal already");
  const bool matches = pk::matchesPattern(pattern, name);
  require(matches == pk::matchesPattern(pattern, upperAscii(std::string(name))),
          "case does not matter");
  require(pk::matchesPattern("*.*", name), "*.* takes every name");
  const std::string plain = plainName(text);
  require(pk::matchesPattern(pk::parsePattern(plain), plain), "a plain name matches itself");
}

void checkCodePage(std::string_view bytes) {
  std::string withoutZero(bytes);
  for (char& c : withoutZero) {
    if (c == '\0') c = ' ';
  }
  require(pk::cp437(pk::cp437ToUtf8(withoutZero)) == withoutZero,
          "code page 437 bytes come back from UTF-8");
  size_t pos = 0;
  std::string again;
  while (pos < bytes.size()) {
    const size_t before = pos;
    const char32_t ch = pk::decodeUtf8(bytes, pos);
    require(pos > before && pos <= bytes.size(), "decoding moves on within the text");
    pk::appendUtf8(again, ch);
  }
  pos = 0;
  while (pos < again.size()) pk::decodeUtf8(again, pos);
  require(pos == again.size(), "re-encoded text decodes to its end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\n');
  const std::string_view text = input.substr(0, split);
  const std::string_view name =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  checkPatterns(text, name);
  checkCodePage(input);
  return 0;
}
