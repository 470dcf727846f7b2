/*
 * Turns either screen into an RGB image and draws a pattern that exercises characters and colours.
 * renderDisplay picks the renderer by mode; both renderers start from a black frame and set pixels
 * through putPixel, the text one from glyphs and attributes, the graphics one from palette
 * indexes. Rendering only reads the screens, while the drawTestPattern functions write to them.
 * The graphics pattern first fills a text screen of its own and repaints its cells, so the two
 * patterns share one layout in rows 1 to 25.
 */
#include "platform/screen_render.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/cp437.h"
#include "base/font.h"
#include "platform/graphics_screen.h"
#include "platform/text_screen.h"

namespace pk {
namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
// The 640 x 400 text screen sits in the middle of the 640 x 480 frame.
constexpr int kTextTop = (kFrameHeight - TextScreen::kRows * kCellHeight) / 2;
// The underline cursor covers the two lowest pixel rows but one of its cell.
constexpr int kCursorFirstRow = 14;
constexpr int kCursorLastRow = 15;

struct Rgb8 {
  uint8_t r, g, b;
};

Rgb8 toRgb8(Rgb6 c) {
  return Rgb8{channel8(c.r), channel8(c.g), channel8(c.b)};
}

RgbImage blankFrame() {
  RgbImage image;
  image.width = kFrameWidth;
  image.height = kFrameHeight;
  image.rgb.assign(static_cast<size_t>(kFrameWidth) * kFrameHeight * 3, 0);
  return image;
}

void putPixel(RgbImage& image, int x, int y, Rgb8 c) {
  // Three bytes per pixel, row by row. The position is not checked here, so callers must keep x
  // and y inside the image.
  uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

void drawCell(RgbImage& image, int col, int row, Cell cell) {
  const Glyph& glyph = glyphs()[cell.ch];
  // The low four bits of the attribute are the foreground and the high four the background: 0x4F
  // is colour 15 on colour 4.
  const Rgb8 fg = toRgb8(GraphicsScreen::defaultColour(cell.attr & 0x0F));
  const Rgb8 bg = toRgb8(GraphicsScreen::defaultColour(cell.attr >> 4));
  const int x0 = (col - 1) * kCellWidth;
  // Columns and rows count from 1, so cell (1, 1) starts at pixel (0, 40) and row 25 ends at pixel
  // row 439.
  const int y0 = kTextTop + (row - 1) * kCellHeight;
  for (int gy = 0; gy < kCellHeight; ++gy) {
    for (int gx = 0; gx < kCellWidth; ++gx) {
      // The highest bit of a glyph byte is the leftmost pixel.
      putPixel(image, x0 + gx, y0 + gy, (glyph[gy] & (0x80 >> gx)) ? fg : bg);
    }
  }
}

void drawCursor(RgbImage& image, const TextScreen& screen) {
  const int col = screen.cursorCol();
  const int row = screen.cursorRow();
  // A cursor outside the screen is not drawn; its cell has no attribute to read and its pixels
  // could fall outside the image.
  if (col < 1 || col > TextScreen::kColumns || row < 1 || row > TextScreen::kRows) return;
  const Rgb8 fg = toRgb8(GraphicsScreen::defaultColour(screen.attrAt(col, row) & 0x0F));
  const int x0 = (col - 1) * kCellWidth;
  const int y0 = kTextTop + (row - 1) * kCellHeight;
  for (int gy = kCursorFirstRow; gy <= kCursorLastRow; ++gy) {
    for (int gx = 0; gx < kCellWidth; ++gx) putPixel(image, x0 + gx, y0 + gy, fg);
  }
}

}  // namespace

RgbImage renderText(const TextScreen& screen, bool cursorShown) {
  RgbImage image = blankFrame();
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kColumns; ++col) {
      drawCell(image, col, row, screen.cell(col, row));
    }
  }
  // Comes after the cells, because drawCell sets every pixel of a cell and would wipe the cursor
  // out.
  if (cursorShown && screen.cursorVisible()) drawCursor(image, screen);
  return image;
}

RgbImage renderGraphics(const GraphicsScreen& screen) {
  RgbImage image = blankFrame();
  Rgb8 colours[16];
  // Converted once per picture, so a changed palette shows at the next rendering without touching
  // the pixels.
  for (int i = 0; i < 16; ++i) colours[i] = toRgb8(screen.palette(i));
  const std::vector<uint8_t>& pixels = screen.pixels();
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      // The mask keeps the index within the 16 colours.
      putPixel(image, x, y, colours[pixels[static_cast<size_t>(y) * kFrameWidth + x] & 15]);
    }
  }
  return image;
}

RgbImage renderDisplay(const Display& display, bool cursorShown) {
  // A mode whose screen pointer is null falls through to the black frame.
  if (display.mode == DisplayMode::Graphics && display.graphics != nullptr) {
    return renderGraphics(*display.graphics);
  }
  if (display.mode == DisplayMode::Text && display.text != nullptr) {
    return renderText(*display.text, cursorShown);
  }
  return blankFrame();
}

namespace {

constexpr int kPatternTop = 3;  // the row of codes 0x00 .. 0x0F

uint8_t codeAttribute(int high) {
  // Attribute 0 would be black on black, so the first row is drawn with 0x70 instead.
  return high == 0 ? 0x70 : static_cast<uint8_t>(high);
}
uint8_t inverseAttribute(int high) {
  // The background stays within 0 to 7 and never equals the foreground: 7 gives 0x78, 8 gives 0x07
  // and 15 gives 0x70.
  return static_cast<uint8_t>((high & 7) * 16 + (15 - high));
}

std::string codesFrom(int first, bool spaced) {
  std::string codes;
  // The first row begins with code 0, which a std::string holds like any other byte; going through
  // a C string would cut the row off there.
  for (int code = first; code < first + 16; ++code) {
    codes += static_cast<char>(code);
    if (spaced) codes += ' ';
  }
  return codes;
}

void drawCodeRows(TextScreen& screen) {
  screen.writeText(1, kPatternTop - 1,
                   "   0123456789ABCDEF  0123456789ABCDEF  0 1 2 3 4 5 6 7 8 9 A B C D E F", 0x07);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int high = 0; high < 16; ++high) {
    const int row = kPatternTop + high;
    screen.writeText(1, row, std::string{kHex[high], '0'}, 0x07);
    screen.writeText(4, row, codesFrom(high * 16, false), codeAttribute(high));
    screen.writeText(22, row, codesFrom(high * 16, false), inverseAttribute(high));
    // With a blank after each code the 16 codes take 32 cells, columns 40 to 71, just short of the
    // number at column 73.
    screen.writeText(40, row, codesFrom(high * 16, true), 0x1F);
    char number[4];
    std::snprintf(number, sizeof number, "%2d", high);
    screen.writeText(73, row, number, 0x07);
    screen.writeText(76, row, std::string(5, '\xDB'), static_cast<uint8_t>(high));
  }
}

void drawFrames(TextScreen& screen) {
  static constexpr uint8_t kFrameAttr[4] = {0x70, 0x1F, 0x70, 0x3E};
  for (int style = 1; style <= 4; ++style) {
    // The styles start at columns 2, 16, 30 and 44, which leaves column 58 onwards for the joins.
    const int col = 2 + (style - 1) * 14;
    screen.drawFrameBox(col, 20, 11, 4, kFrameAttr[style - 1], style, 1);
    screen.writeText(col + 2, 21, cp437("Stil ") + std::to_string(style), kFrameAttr[style - 1]);
    screen.writeText(col + 2, 22, cp437("äöüÄÖÜß"), kFrameAttr[style - 1]);
  }
  static const char* const kJoins[5] = {"┌──┬──┐ ╔══╦══╗ ░░▒▒▓▓", "│  │  │ ║  ║  ║ ░░▒▒▓▓",
                                        "├──┼──┤ ╠══╬══╣ ░░▒▒▓▓", "│  │  │ ║  ║  ║ ▀▀▄▄██",
                                        "└──┴──┘ ╚══╩══╝ ▌▐▌▐██"};
  for (int i = 0; i < 5; ++i) screen.writeText(58, 20 + i, cp437(kJoins[i]), 0x0E);
}

void drawBackgroundBar(TextScreen& screen) {
  for (int colour = 0; colour < 16; ++colour) {
    char label[8];
    std::snprintf(label, sizeof label, " %2d  ", colour);
    // Black on colour 7 and on 9 to 15, white on 0 to 6 and on 8, so that the number stands out
    // from its background.
    const int foreground = colour >= 7 && colour != 8 ? kBlack : kWhite;
    // Each label is five characters, so the 16 labels fill the 80 columns exactly; colour 15
    // starts at column 76.
    screen.writeText(1 + colour * 5, 25, label, static_cast<uint8_t>(colour * 16 + foreground));
  }
}

void paintCell(GraphicsScreen& screen, int col, int row, Cell cell) {
  const Glyph& glyph = glyphs()[cell.ch];
  for (int gy = 0; gy < kCellHeight; ++gy) {
    for (int gx = 0; gx < kCellWidth; ++gx) {
      const bool lit = (glyph[gy] & (0x80 >> gx)) != 0;
      // Unlike drawCell this adds no top margin, so the 25 rows cover pixel rows 0 to 399, and it
      // stores colour numbers, which the palette turns into RGB only when rendered.
      screen.setPixel((col - 1) * kCellWidth + gx, (row - 1) * kCellHeight + gy,
                      lit ? (cell.attr & 0x0F) : (cell.attr >> 4));
    }
  }
}

void drawColourBars(GraphicsScreen& screen, int top, int height) {
  for (int colour = 0; colour < 16; ++colour) {
    const int left = colour * 40;
    for (int y = top; y < top + height; ++y) {
      // Each bar has a slot 40 pixels wide and is inset in it, which leaves a gap to its
      // neighbours. The start point must be set anew for each line.
      screen.moveTo(left + 2, y);
      screen.lineTo(left + 37, y, colour);
    }
  }
  // The rectangle lies one pixel row outside the bars: for top 403 and height 10 it runs from 402
  // to 413.
  screen.setViewport(1, top - 1, kFrameWidth - 2, top + height, 15);
  screen.resetViewport();
}

}  // namespace

void drawTestPattern(TextScreen& screen) {
  screen.clear();
  // Colours the whole row first, since the text that follows starts at column 2 and does not reach
  // the end.
  screen.writeText(1, 1, std::string(80, ' '), 0x4F);
  screen.writeText(2, 1, cp437("Zeichensatz: 256 Zeichen in 16 Farben    Umlaute: ä ö ü Ä Ö Ü ß"),
                   0x4F);
  drawCodeRows(screen);
  drawFrames(screen);
  drawBackgroundBar(screen);
}

void drawTestPattern(GraphicsScreen& screen) {
  screen.reset();
  TextScreen cells;
  drawTestPattern(cells);
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kColumns; ++col)
      paintCell(screen, col, row, cells.cell(col, row));
  }
  // The cells end at pixel row 399, so the bars, from 403 to 412, stay within text row 26 and
  // clear of the printing that starts in row 27.
  drawColourBars(screen, 25 * kCellHeight + 3, 10);
  screen.locate(27, 1);
  screen.printLine(
      cp437("Grafikbildschirm 640 x 480, 16 Farben der Standardpalette, Textzeilen 80 x 30"));
  screen.printLine(
      cp437("Umlaute: ä ö ü Ä Ö Ü ß   Rahmen: ┌─┬─┐ ╔═╦═╗ ╓─╥─╖ ╒═╤═╕   Raster: ░░▒▒▓▓██"));
  screen.printLine(cp437("Zeile 29: ") + codesFrom(0xB0, false) + codesFrom(0xC0, false) +
                   codesFrom(0xD0, false));
  // Three printed lines have moved the output from row 27 to row 30, the last one, so this text
  // goes out without a line end.
  screen.printText(cp437("Zeile 30, ohne Zeilenende (sonst rollt der Schirm)"));
}

}  // namespace pk
