/*
 * Keeps the screen as one row-major array of cells that drawing, scrolling and printing all change
 * in memory. Single cells go through put and setAttr, which check only the linear index, while
 * clearWindow clips its rectangle by row and column. Saved rectangles lie end to end in one fixed
 * byte stack and must be restored in reverse order with the size they were saved with.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace pk {
namespace {

constexpr uint8_t kShadowAttr = 0x08;

// top-left, top, top-right, right, bottom-right, bottom, bottom-left, left
constexpr uint8_t kFrames[4][8] = {
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBD, 0xC4, 0xD3, 0xBA},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xBE, 0xCD, 0xD4, 0xB3},
    {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA},
};

}  // namespace

TextScreen::TextScreen() : stack_(kStackBytes) {}

void TextScreen::put(int index, uint8_t ch, uint8_t attr) {
  if (index < 0 || index >= kColumns * kRows) return;
  cells_[index] = Cell{ch, attr};
}

void TextScreen::setAttr(int index, uint8_t attr) {
  if (index < 0 || index >= kColumns * kRows) return;
  cells_[index].attr = attr;
}

// Four characters at column 79 of row 3 start at index 238 and end in columns 1 and 2 of row 4.
void TextScreen::writeText(int col, int row, std::string_view text, uint8_t attr) {
  int index = indexOf(col, row);
  for (const char c : text) put(index++, static_cast<uint8_t>(c), attr);
}

void TextScreen::paintAttributes(int col, int row, int count, uint8_t attr) {
  const int start = indexOf(col, row);
  for (int i = 0; i < count; ++i) setAttr(start + i, attr);
}

void TextScreen::drawFrameBox(int col, int row, int width, int height, uint8_t attr, int style,
                              int shadow) {
  // Must come before the frame, which it would otherwise wipe out; with 0 lines it blanks the
  // whole box.
  clearWindow(col, row, width, height, attr, 0, 0);
  // Styles 1 to 4 pick rows 0 to 3; the mask wraps other values, so 5 draws like 1.
  const uint8_t* f = kFrames[(style - 1) & 3];
  const int right = col + width - 1;
  const int bottom = row + height - 1;
  put(indexOf(col, row), f[0], attr);
  for (int c = col + 1; c <= right - 1; ++c) put(indexOf(c, row), f[1], attr);
  put(indexOf(right, row), f[2], attr);
  put(indexOf(col, bottom), f[6], attr);
  for (int c = col + 1; c <= right - 1; ++c) put(indexOf(c, bottom), f[5], attr);
  put(indexOf(right, bottom), f[4], attr);
  if (shadow != 0) {
    // The shadow recolours cells and keeps their characters, so the text beneath stays readable.
    // It is two columns wide at the right, starting one row below the top, and one row high below,
    // shifted right by two.
    paintAttributes(col + width, bottom, 2, kShadowAttr);
    paintAttributes(col + 2, bottom + 1, width, kShadowAttr);
  }
  for (int r = row + 1; r <= bottom - 1; ++r) {
    put(indexOf(col, r), f[7], attr);
    put(indexOf(right, r), f[3], attr);
    if (shadow != 0) paintAttributes(col + width, r, 2, kShadowAttr);
  }
}

void TextScreen::clearWindow(int col, int row, int width, int height, uint8_t attr, int lines,
                             int direction) {
  // Keeps only the background bits: 0x1F blanks to 0x10.
  const Cell blank{' ', static_cast<uint8_t>(attr & 0x70)};
  const auto at = [&](int c, int r) -> Cell& { return cells_[indexOf(c, r)]; };
  // Like the display's own scroll, the window is clipped to the screen.
  const int firstRow = std::max(row, 1);
  const int firstCol = std::max(col, 1);
  const int lastRow = std::min(row + height - 1, kRows);
  const int lastCol = std::min(col + width - 1, kColumns);
  if (firstRow > lastRow || firstCol > lastCol) return;
  // Zero lines, or at least the window's height, leaves nothing to scroll, so all of it is
  // blanked.
  if (lines <= 0 || lines > lastRow - firstRow) {
    for (int r = firstRow; r <= lastRow; ++r)
      for (int c = firstCol; c <= lastCol; ++c) at(c, r) = blank;
    return;
  }
  // Each row is read before it is overwritten: scrolling up works from the top down, scrolling
  // down from the bottom up. Rows 5 to 10 moved up by 2 put row 7 in row 5 and blank rows 9 and
  // 10.
  if ((direction & 1) == 0) {
    for (int r = firstRow; r <= lastRow; ++r)
      for (int c = firstCol; c <= lastCol; ++c)
        at(c, r) = r + lines <= lastRow ? at(c, r + lines) : blank;
  } else {
    for (int r = lastRow; r >= firstRow; --r)
      for (int c = firstCol; c <= lastCol; ++c)
        at(c, r) = r - lines >= firstRow ? at(c, r - lines) : blank;
  }
}

// Throws in debug builds but returns in release builds, so callers must leave the stack consistent
// after the call.
void TextScreen::refuseStackOperation(const char* what) const {
#ifndef NDEBUG
  throw std::logic_error(what);
#else
  std::fprintf(stderr, "polariskop: %s\n", what);
#endif
}

void TextScreen::saveRect(int col, int row, int width, int height) {
  const int bytes = width * height * 2;
  // The depth test comes first because it guards the index into stackStart_. A full screen takes
  // 4000 bytes, so two fit and a third is refused.
  if (depth_ >= kStackEntries || stackStart_[depth_] + bytes > kStackBytes || bytes < 0) {
    refuseStackOperation("saved-rectangle stack full: push refused");
    return;
  }
  int pos = stackStart_[depth_];
  for (int r = row; r < row + height; ++r) {
    for (int c = col; c < col + width; ++c) {
      // Cells off the screen are saved as default blanks, so the entry's size always matches the
      // rectangle.
      const Cell cl = cell(c, r);
      stack_[pos++] = cl.ch;
      stack_[pos++] = cl.attr;
    }
  }
  stackStart_[depth_ + 1] = pos;
  ++depth_;
}

void TextScreen::restoreRect(int col, int row, int width, int height) {
  if (depth_ == 0) {
    refuseStackOperation("saved-rectangle stack empty: restore refused");
    return;
  }
  const int start = stackStart_[depth_ - 1];
  const int end = stackStart_[depth_];
  if (width * height * 2 != end - start) {
    // In a release build the entry is still popped, and the loop below stops when its bytes run
    // out.
    refuseStackOperation("restored rectangle differs from the saved one");
  }
  --depth_;
  int pos = start;
  for (int r = row; r < row + height; ++r) {
    for (int c = col; c < col + width && pos < end; ++c) {
      const uint8_t ch = stack_[pos++];
      const uint8_t attr = stack_[pos++];
      // Checked by column and row because the index alone would turn column 81 into column 1 of
      // the next row.
      if (c >= 1 && c <= kColumns && r >= 1 && r <= kRows) put(indexOf(c, r), ch, attr);
    }
  }
}

// Leaves the saved rectangles, the print colours and the cursor's visibility as they are.
void TextScreen::clear() {
  cells_.fill(Cell{});
  cursorRow_ = 1;
  cursorCol_ = 1;
}

Cell TextScreen::cell(int col, int row) const {
  if (col < 1 || col > kColumns || row < 1 || row > kRows) return Cell{};
  return cells_[indexOf(col, row)];
}

std::string TextScreen::rowText(int row) const {
  std::string text;
  for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(charAt(c, row));
  return text;
}

void TextScreen::setCursor(int row, int col) {
  cursorRow_ = row;
  cursorCol_ = col;
}

void TextScreen::setPrintColours(int foreground, int background) {
  // Foreground 14 on background 1 gives 0x1E; the background keeps three bits, so 9 becomes 1.
  printAttr_ = static_cast<uint8_t>(((background & 0x07) << 4) | (foreground & 0x0F));
}

void TextScreen::print(std::string_view text) {
  for (const char c : text) {
    // Wrapping waits for the next character: after column 80 the cursor stands at 81, so filling
    // the last row does not scroll by itself. Control codes are stored as ordinary cells.
    if (cursorCol_ > kColumns) {
      cursorCol_ = 1;
      ++cursorRow_;
    }
    if (cursorRow_ > kRows) {
      clearWindow(1, 1, kColumns, kRows, printAttr_, 1, 0);
      cursorRow_ = kRows;
    }
    put(indexOf(cursorCol_, cursorRow_), static_cast<uint8_t>(c), printAttr_);
    ++cursorCol_;
  }
}

}  // namespace pk
