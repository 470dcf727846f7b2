/*
 * Turns typed patterns into a lower-case 8.3 form and tests file names against it. parsePattern
 * cuts the text into a name and an extension part padded to full width, then strips them to the
 * short form. matchesPattern relies on that form, since it lowers only the file name.
 */
#include "ui/file_patterns.h"

#include <cstring>

#include "base/cp437.h"
#include "base/text.h"
#include "ui/menu_engine.h"

namespace pk {
namespace {

constexpr size_t kNameWidth = 8;
constexpr size_t kExtensionWidth = 3;

// Characters that end a name or extension part for the file-name parser.
bool endsPart(char c) {
  // The unsigned comparison keeps code page 437 letters above 127 from counting as control
  // characters where char is signed.
  return static_cast<unsigned char>(c) <= ' ' || std::strchr("./\\\"[]:|<>+=;,", c) != nullptr;
}

// One part of the 8.3 form: at most width characters, a "*" filling the rest with "?",
// characters beyond the width skipped, padded with blanks.
std::string parsePart(std::string_view text, size_t& pos, size_t width) {
  std::string part;
  // pos stops on the ending character, where parsePattern then looks for the ".".
  for (; pos < text.size() && !endsPart(text[pos]); ++pos) {
    if (text[pos] == '*') {
      part.resize(width, '?');
    } else if (part.size() < width) {
      part += text[pos];
    }
  }
  part.resize(width, ' ');
  return part;
}

bool isWholePart(const std::string& part) {
  return part.find_first_not_of('?') == std::string::npos ||
         part.find_first_not_of(' ') == std::string::npos;
}

// The drive letters this platform knows (the root and the home directory).
bool isKnownDrive(char letter) {
  return letter == 'c' || letter == 'C' || letter == 'h' || letter == 'H';
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool partMatches(std::string_view pattern, std::string_view part, size_t width) {
  if (pattern == "*") return true;
  size_t fixed = pattern.size();
  while (fixed > 0 && pattern[fixed - 1] == '?') --fixed;
  if (part.size() < fixed) return false;
  for (size_t i = 0; i < fixed; ++i) {
    if (pattern[i] != '?' && pattern[i] != part[i]) return false;
  }
  const size_t trailing = pattern.size() - fixed;
  if (trailing > 0 && pattern.size() >= width) return true;
  return part.size() - fixed <= trailing;
}

}  // namespace

std::string stripBlanks(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

std::string parsePattern(std::string_view text) {
  const std::string t = stripBlanks(text);
  if (t.empty()) return "*.*";
  const size_t firstDot = t.find('.');
  const bool endsInFirstDot = firstDot != std::string::npos && firstDot + 1 == t.size();
  size_t pos = 0;
  if (t.size() >= 2 && t[1] == ':' && isLetter(t[0])) {
    // "c:*.opt" merely loses its prefix, while an unknown drive letter discards the whole pattern.
    if (!isKnownDrive(t[0])) return "*.*";
    pos = 2;
  }
  const std::string namePart = parsePart(t, pos, kNameWidth);
  std::string extensionPart(kExtensionWidth, ' ');
  if (pos < t.size() && t[pos] == '.') {
    ++pos;
    extensionPart = parsePart(t, pos, kExtensionWidth);
  }
  const std::string name = isWholePart(namePart) ? "*" : namePart;
  std::string extension = isWholePart(extensionPart) ? "*" : extensionPart;
  // Keeps "test." apart from "test", whose blank extension has become "*".
  if (endsInFirstDot) extension.clear();
  return lowerCase(stripBlanks(name + "." + extension));
}

std::string normalizePattern(std::string_view text) {
  std::string t = stripBlanks(text);
  // An empty text becomes "*." here and so selects names without an extension.
  if (t.find('.') == std::string::npos) t = "*." + t;
  return parsePattern(t);
}

bool matchesPattern(std::string_view pattern, std::string_view realName) {
  const size_t patternDot = pattern.find('.');
  const std::string_view namePattern = pattern.substr(0, patternDot);
  const std::string_view extensionPattern =
      patternDot == std::string_view::npos ? std::string_view("*") : pattern.substr(patternDot + 1);
  // One code page 437 byte per character, so "?" stands for one character of the name.
  const std::string name = lowerCase(cp437(realName));
  const auto matchesAt = [&](size_t dot) {
    const std::string_view whole(name);
    const std::string_view base = whole.substr(0, dot);
    const std::string_view extension =
        dot == std::string::npos ? std::string_view() : whole.substr(dot + 1);
    return partMatches(namePattern, base, kNameWidth) &&
           partMatches(extensionPattern, extension, kExtensionWidth);
  };
  size_t dot = name.find('.');
  if (dot == std::string::npos) return matchesAt(dot);
  // For "a.b.opt" and "*.opt" the first dot gives the extension "b.opt", which fails, and the
  // second gives "opt", which matches.
  for (; dot != std::string::npos; dot = name.find('.', dot + 1)) {
    if (matchesAt(dot)) return true;
  }
  return false;
}

}  // namespace pk
