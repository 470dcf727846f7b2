#pragma once
// Reading what a headless screen shows, in the terms the tests compare.
#include <string>

#include "base/cp437.h"
#include "platform/text_screen.h"

namespace pk::test {

// count cells from (col, row) as UTF-8.
inline std::string textAt(const TextScreen& screen, int col, int row, int count) {
  return cp437ToUtf8(
      screen.rowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(count)));
}

inline std::string rowOf(const TextScreen& screen, int row) {
  return textAt(screen, 1, row, 80);
}

// True when every one of count cells from (col, row) has the attribute.
inline bool paintedWith(const TextScreen& screen, int col, int row, int count, uint8_t attr) {
  for (int c = col; c < col + count; ++c) {
    if (screen.attrAt(c, row) != attr) return false;
  }
  return true;
}

inline bool sameCells(const TextScreen& a, const TextScreen& b) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kColumns; ++col) {
      if (a.charAt(col, row) != b.charAt(col, row) || a.attrAt(col, row) != b.attrAt(col, row)) {
        return false;
      }
    }
  }
  return true;
}

// Rows 4 to 23, where the grid's entries stand, as one text.
inline std::string gridText(const TextScreen& screen) {
  std::string text;
  for (int row = 4; row <= 23; ++row) text += rowOf(screen, row) + "\n";
  return text;
}

}  // namespace pk::test
