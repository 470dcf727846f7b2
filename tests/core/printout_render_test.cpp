// The printed page of a printer byte stream: where dots and characters land, line spacing,
// text attributes, page size, and streams the printer does not take.
#include "core/printout_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace pk {
namespace {

const std::string kEsc = "\x1B";

bool inked(const RgbImage& page, int x, int y) {
  return page.rgb[(static_cast<size_t>(y) * page.width + x) * 3] < 128;
}

int inkInRect(const RgbImage& page, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) count += inked(page, x, y);
  }
  return count;
}

int darkestInRect(const RgbImage& page, int x0, int y0, int x1, int y1) {
  int darkest = 255;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      darkest = std::min<int>(darkest, page.rgb[(static_cast<size_t>(y) * page.width + x) * 3]);
    }
  }
  return darkest;
}

std::string column(uint32_t pins) {
  return std::string{static_cast<char>(pins >> 16), static_cast<char>(pins >> 8),
                     static_cast<char>(pins)};
}

std::string bitImage(uint8_t mode, const std::string& columns) {
  const size_t count = columns.size() / 3;
  return kEsc + "*" + static_cast<char>(mode) + static_cast<char>(count & 0xFF) +
         static_cast<char>(count >> 8) + columns;
}

TEST(PrintedPage, IsA4WideAndAsManyPagesLongAsTheStreamFills) {
  const RgbImage empty = renderPrintout("", 180);
  EXPECT_EQ(empty.width, 1489);   // 8.27 in
  EXPECT_EQ(empty.height, 2104);  // 11.69 in
  EXPECT_EQ(inkInRect(empty, 0, 0, empty.width, empty.height), 0);
  // 70 lines of 1/6 inch run onto a second page.
  const RgbImage twoPages = renderPrintout(std::string(70, '\n'), 180);
  EXPECT_EQ(twoPages.height, 2 * 2104);
  EXPECT_EQ(renderPrintout("", 90).width, 744);
}

TEST(PrintedPage, BitImageColumnsAndPinsLandOnTheirDots) {
  struct Case {
    uint8_t mode;
    int columnUnits;
  };
  const Case cases[] = {{39, 1}, {38, 2}, {32, 3}};
  for (const Case& c : cases) {
    for (const int dpi : {180, 360}) {
      SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(dpi));
      // Column 0: pin 1 only; column 1: none; column 2: pins 2 and 24.
      const RgbImage page =
          renderPrintout(bitImage(c.mode, column(0x800000) + column(0) + column(0x400001)), dpi);
      const auto px = [dpi](int units) { return unitsToPixels(units, dpi); };
      const int left = kPageLeftUnits, top = kPageTopUnits, w = c.columnUnits;
      const int dotPixels = (px(left + w) - px(left)) * (px(top + 1) - px(top));
      EXPECT_EQ(inkInRect(page, px(left), px(top), px(left + w), px(top + 1)), dotPixels);
      EXPECT_EQ(inkInRect(page, px(left + 2 * w), px(top + 1), px(left + 3 * w), px(top + 2)),
                dotPixels);
      EXPECT_EQ(inkInRect(page, px(left + 2 * w), px(top + 23), px(left + 3 * w), px(top + 24)),
                dotPixels);
      EXPECT_EQ(inkInRect(page, 0, 0, page.width, page.height), 3 * dotPixels);
    }
  }
}

TEST(PrintedPage, LineFeedsFollowTheSpacingAndBothLineEndsGoBackToColumnZero) {
  const std::string dot = bitImage(39, column(0x800000));
  const std::string secondPin = bitImage(39, column(0x400000));
  const std::string stream = kEsc + "3" + char(24) + dot +    // 24/180 in from here on
                             "\r\n" + dot + dot +             // the second image follows on
                             kEsc + "2" + "\n" + dot + dot +  // 1/6 in; LF alone: column 0
                             "\r" + secondPin +               // CR: back to column 0
                             kEsc + "3" + char(7) + "\n" + dot + kEsc + "@" + "\n" + dot;
  const RgbImage page = renderPrintout(stream, 180);
  const auto at = [&](int x, int y) { return inked(page, kPageLeftUnits + x, kPageTopUnits + y); };
  EXPECT_TRUE(at(0, 0));
  EXPECT_TRUE(at(0, 24));
  EXPECT_TRUE(at(1, 24));
  EXPECT_TRUE(at(0, 54));
  EXPECT_TRUE(at(1, 54));
  EXPECT_TRUE(at(0, 55));
  EXPECT_TRUE(at(0, 61));
  EXPECT_TRUE(at(0, 91));  // ESC "@" brings back 1/6 in
  EXPECT_EQ(inkInRect(page, 0, 0, page.width, page.height), 8);
}

TEST(PrintedPage, TextInTenthInchCellsBoldDarkerAndThickerUnderlinedBlanksToo) {
  const int cellW = 18, cellH = 30;
  const auto cell = [&](const RgbImage& page, int col, int line, auto measure) {
    const int x = kPageLeftUnits + col * cellW, y = kPageTopUnits + line * cellH;
    return measure(page, x, y, x + cellW, y + cellH);
  };
  const RgbImage page =
      renderPrintout("H H\r\n" + kEsc + "EH" + kEsc + "F" + kEsc + "-1 H" + kEsc + "-0H", 180);
  const int normal = cell(page, 0, 0, inkInRect);
  EXPECT_GT(normal, 20);
  EXPECT_EQ(cell(page, 1, 0, inkInRect), 0);  // a blank
  EXPECT_EQ(cell(page, 2, 0, inkInRect), normal);
  EXPECT_GT(cell(page, 0, 1, inkInRect), normal);  // bold is thicker
  EXPECT_LT(cell(page, 0, 1, darkestInRect), cell(page, 0, 0, darkestInRect));
  EXPECT_GT(cell(page, 1, 1, inkInRect), 0);       // an underlined blank
  EXPECT_GT(cell(page, 2, 1, inkInRect), normal);  // underlined H
  EXPECT_EQ(cell(page, 3, 1, inkInRect), normal);  // underline off again
  // The glyph is the system's: 'H' has its two upright strokes in glyph columns 1 and 6.
  const int y = kPageTopUnits + cellH / 2;
  EXPECT_TRUE(inked(page, kPageLeftUnits + 3, y - 6));
  EXPECT_FALSE(inked(page, kPageLeftUnits + 9, y - 6));
}

TEST(PrintedPage, CodePage437BytesPrintTheirGlyphs) {
  // "ä" is 0x84 and "ß" 0xE1 in the page: each prints ink, unlike a blank.
  const RgbImage page = renderPrintout("\x84 \xE1", 180);
  EXPECT_GT(inkInRect(page, kPageLeftUnits, kPageTopUnits, kPageLeftUnits + 18, kPageTopUnits + 30),
            0);
  EXPECT_GT(
      inkInRect(page, kPageLeftUnits + 36, kPageTopUnits, kPageLeftUnits + 54, kPageTopUnits + 30),
      0);
}

TEST(PrintedPage, SequencesThePrinterDoesNotTakeNameTheirByteOffset) {
  struct Case {
    std::string stream;
    size_t offset;
    std::string mentions;
  };
  const Case cases[] = {
      {"ab\r\n" + kEsc + "Z", 4, "ESC 0x5A ('Z')"},
      {"page\x0C", 4, "control code 0x0C"},
      {"\t", 0, "control code 0x09"},
      {"x" + kEsc + "*" + char(5) + char(1) + char(0) + "abc", 1, "bit-image mode"},
      {kEsc + "-" + "2", 0, "underline"},
      {"xy" + kEsc + "*" + char(39) + char(2) + char(0) + "abcd", 2, "ends inside"},
      {"line\r\n" + kEsc, 6, "ends inside"},
      {kEsc + "3", 0, "ends inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mentions);
    try {
      renderPrintout(c.stream, 180);
      ADD_FAILURE() << "taken";
    } catch (const PrintoutError& e) {
      EXPECT_EQ(e.offset(), c.offset);
      const std::string what = e.what();
      EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
      EXPECT_NE(what.find("byte offset " + std::to_string(c.offset)), std::string::npos) << what;
    }
  }
}

TEST(PrintedPage, PaperFedPastThePagesOnePrintoutMayTakeIsRefusedAtThatLineFeed) {
  // A line fits while its 1/6 inch of text ends on the last page allowed: 16 pages, but at
  // 720 dpi the pixels of one rendering allow only 2.
  struct Case {
    std::string spacing;
    int dpi;
    size_t feeds;  // line feeds that still fit
    int pages;     // the pages they fill
    std::string limit;
  };
  const std::string widest = kEsc + "3" + char(255);  // 255/180 inch per line feed
  const Case cases[] = {
      {"", 60, 1119, 16, "the 16 pages one printout may take"},
      {widest, 60, 131, 16, "the 16 pages one printout may take"},
      {widest, 720, 16, 2, "the 2 pages one rendering at 720 dpi may take (128 million pixels)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + std::to_string(c.feeds) + " line feeds");
    const std::string fits = c.spacing + std::string(c.feeds, '\n');
    EXPECT_EQ(renderPrintout(fits, c.dpi).height,
              c.pages * static_cast<int>(std::nearbyint(kPageHeightInches * c.dpi)));
    try {
      renderPrintout(fits + '\n', c.dpi);
      ADD_FAILURE() << "taken";
    } catch (const PrintoutError& e) {
      EXPECT_EQ(e.offset(), fits.size());
      EXPECT_EQ(std::string(e.what()), "the paper is fed past " + c.limit + " at byte offset " +
                                           std::to_string(fits.size()));
    }
  }
}

}  // namespace
}  // namespace pk
