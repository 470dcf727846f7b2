#include "ui/viewer_text.h"

#include <algorithm>

#include "base/cp437.h"

namespace pk {
namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr size_t kTabStop = 8;

char cellOf(char32_t ch) {
  if (ch < 0x80) return static_cast<char>(ch);  // ASCII and the control codes as the bytes
  const int code = unicodeToCp437(ch);
  return code < 0 ? kNoSuchCharacter : static_cast<char>(code);
}

// A tab in a text file moves on to the next multiple of eight cells, within the row.
std::string tabCells(size_t column, size_t width) {
  return std::string(std::min(kTabStop - column % kTabStop, width - column), ' ');
}

// The cells of one character of a text file that starts at the row's column.
std::string cellsOfCharacter(char32_t ch, size_t column, size_t width) {
  if (ch == '\t') return tabCells(column, width);
  if (ch == kByteOrderMark) return "";  // it has no picture
  return std::string(1, cellOf(ch));
}

}  // namespace

void Utf8Check::feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (broken_) return;
    const auto byte = static_cast<unsigned char>(c);
    if (pending_ > 0) {
      broken_ = byte < low_ || byte > high_;
      --pending_;
      low_ = 0x80;
      high_ = 0xBF;
      continue;
    }
    if (byte < 0x80) continue;
    // The lead byte fixes the count of continuation bytes and the range of the first one.
    if (byte >= 0xC2 && byte <= 0xDF) {
      pending_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      pending_ = 2;
      if (byte == 0xE0) low_ = 0xA0;   // no overlong forms
      if (byte == 0xED) high_ = 0x9F;  // no surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      pending_ = 3;
      if (byte == 0xF0) low_ = 0x90;   // no overlong forms
      if (byte == 0xF4) high_ = 0x8F;  // nothing above U+10FFFF
    } else {
      broken_ = true;
    }
  }
}

std::vector<ViewerSegment> viewerSegments(std::string_view line, ViewerEncoding encoding,
                                          size_t width) {
  std::vector<ViewerSegment> segments(1);
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t start = pos;
    std::string cell;
    if (encoding == ViewerEncoding::Utf8) {
      const size_t column = segments.back().cells.size();
      cell = cellsOfCharacter(decodeUtf8(line, pos), column < width ? column : 0, width);
    } else {
      cell = std::string(1, line[pos++]);
    }
    if (segments.back().cells.size() + cell.size() > width) segments.emplace_back();
    segments.back().cells += cell;
    segments.back().bytes += static_cast<int64_t>(pos - start);
  }
  return segments;
}

}  // namespace pk
