/*
 * Drives the 80 by 25 text screen through its public calls and reads characters, attributes and
 * the cursor back from it. Positions count from 1; cell calls take the column first, setCursor the
 * row. An attribute carries the foreground in its low four bits and the background above them.
 * Saved rectangles form a stack, so they have to be restored in reverse order with the same
 * rectangle. Each test builds its own screens, and none relies on another having run.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/text_screen.h"

namespace pk {
namespace {

// Every cell's character and attribute, for comparing whole screens.
std::string cellsOf(const TextScreen& s) {
  std::string bytes;
  for (const Cell& c : s.cells()) {
    bytes += static_cast<char>(c.ch);
    bytes += static_cast<char>(c.attr);
  }
  return bytes;
}

TEST(TextScreenWriteText, ContinuesOnTheNextRowPastColumn80) {
  TextScreen s;
  // Columns 75 to 80 take six characters, and the other four go to columns 1 to 4 of row 2. The
  // cells next to the text must keep 0x07, the attribute of a new screen.
  s.writeText(75, 1, "0123456789", 0x3E);
  EXPECT_EQ(s.rowText(1).substr(74), "012345");
  EXPECT_EQ(s.rowText(2).substr(0, 5), "6789 ");
  EXPECT_EQ(s.attrAt(80, 1), 0x3E);
  EXPECT_EQ(s.attrAt(4, 2), 0x3E);
  EXPECT_EQ(s.attrAt(5, 2), 0x07);
  EXPECT_EQ(s.attrAt(74, 1), 0x07);
}

TEST(TextScreenWriteText, TwoThousandCharactersFillTheScreenAndMoreAreDropped) {
  TextScreen s;
  std::string text;
  // 80 leaves a remainder of 2 when divided by 26, so each row starts two letters after the one
  // above and a row shifted by one place is noticed.
  for (int i = 0; i < 2000; ++i) text += static_cast<char>('A' + i % 26);
  s.writeText(1, 1, text, 0x7F);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.rowText(row), text.substr((row - 1) * 80, 80));
  EXPECT_EQ(s.attrAt(80, 25), 0x7F);

  TextScreen t;
  t.writeText(78, 25, "abcdef", 0x1F);  // the last three fall beyond (80, 25)
  EXPECT_EQ(t.rowText(25).substr(77), "abc");
  // The surplus characters must not come round to the top of the screen.
  EXPECT_EQ(t.rowText(1).substr(0, 3), "   ");
  // An empty text must not touch the attribute of its starting cell either.
  t.writeText(1, 1, "", 0x1F);
  EXPECT_EQ(t.attrAt(1, 1), 0x07);
  EXPECT_EQ(t.cursorRow(), 1);  // drawing never moves the cursor
  EXPECT_EQ(t.cursorCol(), 1);
}

TEST(TextScreenPaintAttributes, ChangesAttributesOnlyAndNothingForNoCount) {
  TextScreen s;
  s.writeText(1, 3, "menu", 0x70);
  s.paintAttributes(2, 3, 2, 0x07);
  EXPECT_EQ(s.rowText(3).substr(0, 4), "menu");
  EXPECT_EQ(s.attrAt(1, 3), 0x70);
  EXPECT_EQ(s.attrAt(2, 3), 0x07);
  EXPECT_EQ(s.attrAt(3, 3), 0x07);
  EXPECT_EQ(s.attrAt(4, 3), 0x70);
  // The whole screen is compared, so a count of 0 or below that painted anywhere, even to the left
  // of the start, would show.
  const std::string before = cellsOf(s);
  s.paintAttributes(1, 3, 0, 0x4F);
  s.paintAttributes(1, 3, -5, 0x4F);
  EXPECT_EQ(cellsOf(s), before);
  s.paintAttributes(80, 1, 2, 0x4F);  // runs on into the next row
  EXPECT_EQ(s.attrAt(80, 1), 0x4F);
  EXPECT_EQ(s.attrAt(1, 2), 0x4F);
}

TEST(TextScreenFrameBox, FrameCharactersOfEveryStyle) {
  // Styles 5 and 8 are expected to look like 1 and 4, as the four styles repeat: (5 - 1) % 4 + 1 =
  // 1 and (8 - 1) % 4 + 1 = 4.
  const struct {
    int style;
    uint8_t chars[8];  // top-left, top, top-right, right, bottom-right, bottom, bottom-left, left
  } cases[] = {
      {1, {0xD6, 0xC4, 0xB7, 0xBA, 0xBD, 0xC4, 0xD3, 0xBA}},
      {2, {0xD5, 0xCD, 0xB8, 0xB3, 0xBE, 0xCD, 0xD4, 0xB3}},
      {3, {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3}},
      {4, {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA}},
      {5, {0xD6, 0xC4, 0xB7, 0xBA, 0xBD, 0xC4, 0xD3, 0xBA}},
      {8, {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA}},
  };
  for (const auto& c : cases) {
    TextScreen s;
    // Filled with a visible character first, so that blanks inside the box prove clearing and an x
    // outside proves that nothing was touched.
    s.writeText(1, 1, std::string(2000, 'x'), 0x7F);
    s.drawFrameBox(3, 2, 5, 4, 0x3E, c.style, 0);
    const uint8_t* f = c.chars;
    EXPECT_EQ(s.charAt(3, 2), f[0]) << c.style;
    EXPECT_EQ(s.charAt(4, 2), f[1]);
    EXPECT_EQ(s.charAt(6, 2), f[1]);
    EXPECT_EQ(s.charAt(7, 2), f[2]);
    EXPECT_EQ(s.charAt(7, 3), f[3]);
    EXPECT_EQ(s.charAt(7, 5), f[4]);
    EXPECT_EQ(s.charAt(5, 5), f[5]);
    EXPECT_EQ(s.charAt(3, 5), f[6]);
    EXPECT_EQ(s.charAt(3, 4), f[7]);
    // The inside is cleared to blanks in the background colour of the attribute.
    EXPECT_EQ(s.charAt(5, 3), ' ');
    EXPECT_EQ(s.attrAt(5, 3), 0x30);
    EXPECT_EQ(s.attrAt(3, 2), 0x3E);
    EXPECT_EQ(s.charAt(8, 3), 'x');  // nothing outside changes without a shadow
    EXPECT_EQ(s.attrAt(8, 3), 0x7F);
  }
}

TEST(TextScreenFrameBox, ShadowCoversTheOutlineShiftedDownAndRight) {
  TextScreen s;
  s.writeText(1, 1, std::string(2000, 'x'), 0x7F);
  // The box covers columns 10 to 29 and rows 5 to 7; the last argument turns the shadow on. The
  // loops go beyond box and shadow on all sides to catch stray changes.
  s.drawFrameBox(10, 5, 20, 3, 0x3E, 4, 1);
  for (int row = 4; row <= 9; ++row) {
    for (int col = 8; col <= 33; ++col) {
      const bool inBox = col >= 10 && col <= 29 && row >= 5 && row <= 7;
      // Shifting the outline by two columns and one row gives columns 12 to 31 and rows 6 to 8.
      // What the box leaves uncovered of that is this strip, two columns wide, and the single row
      // below.
      const bool rightShadow = (col == 30 || col == 31) && (row == 6 || row == 7);
      const bool bottomShadow = row == 8 && col >= 12 && col <= 31;
      if (inBox) continue;
      const uint8_t expected = rightShadow || bottomShadow ? 0x08 : 0x7F;
      EXPECT_EQ(s.attrAt(col, row), expected) << col << "," << row;
      EXPECT_EQ(s.charAt(col, row), 'x') << col << "," << row;  // characters stay
    }
  }
  EXPECT_EQ(s.attrAt(30, 5), 0x7F);  // the top row has no shadow
  EXPECT_EQ(s.attrAt(31, 5), 0x7F);
}

TEST(TextScreenFrameBox, BoxAtTheScreenEdgeStaysInsideTheScreen) {
  TextScreen s;
  // The full box would end at column 89 and row 27. The part on the screen is still drawn, with
  // its inside cleared.
  s.drawFrameBox(60, 23, 30, 5, 0x3E, 4, 1);  // reaches beyond column 80 and row 25
  EXPECT_EQ(s.charAt(60, 23), 0xC9);
  EXPECT_EQ(s.charAt(61, 24), ' ');
  EXPECT_EQ(s.attrAt(61, 24), 0x30);
}

TEST(TextScreenSaveRestore, NestedRectanglesComeBackExactly) {
  TextScreen s;
  for (int row = 1; row <= 25; ++row) {
    // Character and attribute both depend on the row, so a row restored to the wrong place is
    // noticed in either.
    s.writeText(1, row, std::string(80, static_cast<char>('a' + row % 26)),
                static_cast<uint8_t>(row));
  }
  const std::string original = cellsOf(s);
  // 22 by 4 is the box of 20 by 3 plus the two columns and one row its shadow adds; saving only
  // the box would leave the shadow behind after the restore.
  s.saveRect(10, 5, 22, 4);
  s.drawFrameBox(10, 5, 20, 3, 0x3E, 4, 1);
  const std::string withFirstBox = cellsOf(s);
  // This copy includes the first box, so undoing it must bring back the box and not the original
  // screen.
  s.saveRect(1, 1, 80, 25);
  s.writeText(1, 1, std::string(2000, ' '), 0x00);
  EXPECT_EQ(s.savedDepth(), 2);
  s.restoreRect(1, 1, 80, 25);
  EXPECT_EQ(cellsOf(s), withFirstBox);
  s.restoreRect(10, 5, 22, 4);
  EXPECT_EQ(cellsOf(s), original);
  EXPECT_EQ(s.savedDepth(), 0);
}

TEST(TextScreenSaveRestore, FifteenEntriesAndTwoFullScreensFit) {
  TextScreen s;
  // A cell takes two bytes, a full screen 2000 * 2 = 4000.
  s.saveRect(1, 1, 80, 25);
  s.saveRect(1, 1, 80, 25);                             // 8000 bytes
  for (int i = 0; i < 13; ++i) s.saveRect(1, 1, 2, 1);  // 52 more bytes, 15 entries
  EXPECT_EQ(s.savedDepth(), 15);
  for (int i = 0; i < 13; ++i) s.restoreRect(1, 1, 2, 1);
  s.restoreRect(1, 1, 80, 25);
  s.restoreRect(1, 1, 80, 25);
  EXPECT_EQ(s.savedDepth(), 0);
}

#ifndef NDEBUG
TEST(TextScreenSaveRestore, PushesBeyondTheLimitsAreRefusedLoudly) {
  TextScreen bytes;
  bytes.saveRect(1, 1, 80, 25);
  bytes.saveRect(1, 1, 80, 25);
  // 10 by 10 cells add 200 bytes to the 8000 already held. The refused push must leave the depth
  // at 2.
  EXPECT_THROW(bytes.saveRect(1, 1, 10, 10), std::logic_error);  // 8200 bytes
  EXPECT_EQ(bytes.savedDepth(), 2);

  TextScreen entries;
  // Fifteen entries of one cell are only 30 bytes, so the refusal that follows can come only from
  // the number of entries.
  for (int i = 0; i < 15; ++i) entries.saveRect(1, 1, 1, 1);
  EXPECT_THROW(entries.saveRect(1, 1, 1, 1), std::logic_error);
  EXPECT_EQ(entries.savedDepth(), 15);

  TextScreen empty;
  EXPECT_THROW(empty.restoreRect(1, 1, 1, 1), std::logic_error);

  TextScreen other;
  other.saveRect(1, 1, 2, 2);
  EXPECT_THROW(other.restoreRect(1, 1, 80, 25), std::logic_error);  // not the saved one
}
#endif

TEST(TextScreenClearWindow, ScrollsUpAndBlanksTheNewRow) {
  TextScreen s;
  for (int row = 1; row <= 25; ++row)
    s.writeText(1, row, std::string(80, static_cast<char>('A' + row)), 0x1F);
  // The window is 24 rows high from row 2, so it ends at row 25 and leaves row 1 alone. The last
  // two arguments are the number of lines and the direction, 0 for up.
  s.clearWindow(1, 2, 80, 24, 0x1F, 1, 0);
  EXPECT_EQ(s.rowText(1), std::string(80, 'A' + 1));
  // Each row now shows the one below it: row 2 has the letter of row 3, 'A' + 3.
  for (int row = 2; row <= 24; ++row)
    EXPECT_EQ(s.rowText(row), std::string(80, static_cast<char>('A' + row + 1)));
  EXPECT_EQ(s.rowText(25), std::string(80, ' '));
  EXPECT_EQ(s.attrAt(1, 25), 0x10);
  EXPECT_EQ(s.attrAt(80, 25), 0x10);
}

TEST(TextScreenClearWindow, ScrollsDownAndClearsWithTheBackgroundOnly) {
  TextScreen s;
  for (int row = 1; row <= 25; ++row)
    s.writeText(1, row, std::string(80, static_cast<char>('a' + row)), 0x07);
  s.clearWindow(5, 3, 10, 4, 0xCE, 2, 1);  // rows 3..6, columns 5..14, two down
  EXPECT_EQ(s.rowText(3).substr(4, 10), std::string(10, ' '));
  EXPECT_EQ(s.rowText(4).substr(4, 10), std::string(10, ' '));
  EXPECT_EQ(s.attrAt(5, 3), 0x40);  // attr AND 0x70: the blink bit goes too
  // Old rows 3 and 4 have moved to 5 and 6, whose own text is lost. Columns 4 and 15, checked
  // below, lie just outside the window.
  EXPECT_EQ(s.rowText(5).substr(4, 10), std::string(10, 'a' + 3));
  EXPECT_EQ(s.rowText(6).substr(4, 10), std::string(10, 'a' + 4));
  EXPECT_EQ(s.rowText(7).substr(4, 10), std::string(10, 'a' + 7));  // outside the window
  EXPECT_EQ(s.charAt(4, 3), 'a' + 3);
  EXPECT_EQ(s.charAt(15, 3), 'a' + 3);

  s.clearWindow(1, 1, 3, 2, 0x70, 0, 0);  // lines 0: the whole window
  EXPECT_EQ(s.rowText(1).substr(0, 4), std::string("   ") + static_cast<char>('a' + 1));
  EXPECT_EQ(s.attrAt(3, 2), 0x70);
}

TEST(TextScreenClearWindow, WindowBeyondTheScreenIsClipped) {
  TextScreen s;
  s.writeText(1, 1, std::string(2000, 'x'), 0x07);
  // The window would reach column 88 and row 33; only its four cells on the screen may change.
  s.clearWindow(79, 24, 10, 10, 0x10, 0, 0);
  EXPECT_EQ(s.charAt(79, 24), ' ');
  EXPECT_EQ(s.charAt(80, 25), ' ');
  EXPECT_EQ(s.charAt(1, 25), 'x');  // no wrap into the next row
  EXPECT_EQ(s.charAt(1, 1), 'x');
  // Of this window only cell (1, 1) is on the screen, and scrolling by one row must blank it.
  s.clearWindow(0, 0, 2, 2, 0x10, 1, 0);
  EXPECT_EQ(s.charAt(1, 1), ' ');
}

TEST(TextScreenPrint, PrintsAtTheCursorInPrintColoursAndScrollsAtTheBottom) {
  TextScreen s;
  s.setPrintColours(kYellow, kBlue);
  // Row 25, column 78: three characters fit before the line is full. The wrap then scrolls the
  // screen, which moves "abc" to row 24, and "de" starts the new last row, leaving the cursor in
  // column 3.
  s.setCursor(25, 78);
  s.print("abcde");
  EXPECT_EQ(s.rowText(24).substr(77), "abc");  // scrolled up by one row
  EXPECT_EQ(s.rowText(25).substr(0, 2), "de");
  // Yellow, 14, on blue, 1, gives 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(s.attrAt(1, 25), 0x1E);
  EXPECT_EQ(s.cursorRow(), 25);
  EXPECT_EQ(s.cursorCol(), 3);
  s.showCursor(true);
  EXPECT_TRUE(s.cursorVisible());
}

}  // namespace
}  // namespace pk
