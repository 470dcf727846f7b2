// Screen pictures: colours, glyph cells, the cursor, box-drawing joins, scaling, PNG files.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "base/cp437.h"
#include "base/font.h"
#include "core/png_file.h"
#include "platform/graphics_screen.h"
#include "platform/screen_render.h"
#include "platform/text_screen.h"
#include "tests/support/png_file.h"
#include "tests/support/scratch_directory.h"

namespace pk {
namespace {

using test::readPng;

// Channels are int because a uint8_t would be printed as a character in failure messages.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Pixels lie row by row, three bytes each: in a 640 wide image (1, 2) starts at byte (2 * 640 + 1)
// * 3 = 3843. Nothing is range-checked here, so x and y must lie inside the image.
Rgb at(const RgbImage& image, int x, int y) {
  const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
  return Rgb{p[0], p[1], p[2]};
}

// Takes the default palette, not that of a particular screen, so it does not follow a setPalette
// call. The six-bit channels are widened by channel8, as the expected pictures need.
Rgb vga(int index) {
  const Rgb6 c = GraphicsScreen::defaultColour(index);
  return Rgb{channel8(c.r), channel8(c.g), channel8(c.b)};
}

constexpr int kTop = 40;  // the text screen's first pixel row in the frame

// Pixel (gx, gy) of the text cell (col, row) in the frame.
Rgb cellPixel(const RgbImage& image, int col, int row, int gx, int gy) {
  // Cells count from 1 and glyph pixels from 0: the last pixel (7, 15) of cell (80, 25) is frame
  // pixel x = 79 * 8 + 7 = 639, y = 40 + 24 * 16 + 15 = 439.
  return at(image, (col - 1) * 8 + gx, kTop + (row - 1) * 16 + gy);
}

TEST(Channel8, SixBitChannelsBecomeEightBitRounded) {
  const std::pair<int, int> table[] = {{0, 0},    {1, 4},    {2, 8},    {21, 85}, {31, 125},
                                       {32, 130}, {42, 170}, {62, 251}, {63, 255}};
  for (const auto& [v6, v8] : table) EXPECT_EQ(channel8(static_cast<uint8_t>(v6)), v8) << v6;
  for (int v = 0; v < 64; ++v) {
    // Rounding, not truncation or a shift: 32 gives 129.52 and so 130, while 31 gives 125.48 and
    // stays 125.
    EXPECT_EQ(channel8(static_cast<uint8_t>(v)), static_cast<int>(std::floor(v * 255.0 / 63 + 0.5)))
        << v;
  }
}

TEST(RenderText, FrameHasBlackBandsAboveAndBelowTheTextScreen) {
  TextScreen screen;
  // 80 * 25 = 2000 characters in one call, so the text has to run on from row to row to fill the
  // screen.
  screen.writeText(1, 1, std::string(2000, '\xDB'), 0x0F);  // every cell lit white
  const RgbImage image = renderText(screen, false);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  // The heights sit in pairs on both sides of the band edges, 39/40 and 439/440, where a shift by
  // one pixel would show. Steps of 7 across cells 8 wide reach all pixel columns of a cell in
  // turn.
  for (int x = 0; x < 640; x += 7) {
    EXPECT_EQ(at(image, x, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(image, x, 39), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(image, x, 40), (Rgb{255, 255, 255}));
    EXPECT_EQ(at(image, x, 439), (Rgb{255, 255, 255}));
    EXPECT_EQ(at(image, x, 440), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(image, x, 479), (Rgb{0, 0, 0}));
  }
}

TEST(RenderText, CellShowsItsGlyphInForegroundOnBackground) {
  TextScreen screen;
  // The high half of the attribute is the background and the low half the foreground: 0x1E is 14
  // on 1.
  screen.writeText(1, 1, cp437("Ä"), 0x1E);  // yellow on blue
  screen.writeText(80, 25, "g", 0x6C);       // light red on brown, the last cell
  const RgbImage image = renderText(screen, false);
  const struct {
    int col, row;
    uint8_t ch;
    Rgb fg, bg;
  } cases[] = {{1, 1, 0x8E, Rgb{255, 255, 85}, Rgb{0, 0, 170}},
               {80, 25, 'g', Rgb{255, 85, 85}, Rgb{170, 85, 0}}};
  for (const auto& c : cases) {
    const Glyph& glyph = glyphs()[c.ch];
    int lit = 0;
    for (int gy = 0; gy < 16; ++gy) {
      for (int gx = 0; gx < 8; ++gx) {
        // The highest bit of a glyph row is its leftmost pixel.
        const bool on = (glyph[gy] & (0x80 >> gx)) != 0;
        lit += on;
        // ASSERT ends the test at the first wrong pixel instead of reporting up to 128 per cell.
        ASSERT_EQ(cellPixel(image, c.col, c.row, gx, gy), on ? c.fg : c.bg)
            << "cell " << c.col << "," << c.row << " pixel " << gx << "," << gy;
      }
    }
    EXPECT_GT(lit, 10);  // a real glyph, not a blank
  }
}

TEST(RenderText, AllSixteenColoursAsForegroundAndBackground) {
  TextScreen screen;
  for (int colour = 0; colour < 16; ++colour) {
    screen.writeText(1 + colour, 1, "\xDB", static_cast<uint8_t>(colour));    // full block
    // From colour 8 on this sets the top attribute bit, for example 15 * 16 = 0xF0; it has to give
    // a bright background and not blinking text.
    screen.writeText(1 + colour, 2, " ", static_cast<uint8_t>(colour * 16));  // blank
  }
  const RgbImage image = renderText(screen, false);
  const Rgb expected[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                            {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                            {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                            {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  for (int colour = 0; colour < 16; ++colour) {
    // A full block and a blank are one colour all over, so a single pixel speaks for the cell.
    EXPECT_EQ(cellPixel(image, 1 + colour, 1, 3, 8), expected[colour]) << colour;
    EXPECT_EQ(cellPixel(image, 1 + colour, 2, 3, 8), expected[colour]) << colour;
  }
}

TEST(RenderText, UnderlineCursorOnlyWhenVisibleAndShown) {
  TextScreen screen;
  screen.writeText(5, 3, " ", 0x1E);
  // Row first here, unlike writeText, which takes the column first: both mean column 5, row 3.
  screen.setCursor(3, 5);
  for (const bool visible : {false, true}) {
    for (const bool shown : {false, true}) {
      screen.showCursor(visible);
      const RgbImage image = renderText(screen, shown);
      // One of the four combinations draws the line, in the cell's own foreground 14; in the
      // others the background 1 stays.
      const Rgb underline = visible && shown ? vga(14) : vga(1);
      for (int gx = 0; gx < 8; ++gx) {
        // Row 13 is checked as well so that the underline cannot grow beyond its two rows, 14 and
        // 15.
        EXPECT_EQ(cellPixel(image, 5, 3, gx, 13), vga(1));
        EXPECT_EQ(cellPixel(image, 5, 3, gx, 14), underline);
        EXPECT_EQ(cellPixel(image, 5, 3, gx, 15), underline);
        EXPECT_EQ(cellPixel(image, 6, 3, gx, 15), vga(0));  // the next cell has none
      }
    }
  }
}

// Lit pixels of the right column of one cell and the left column of the next (or the
// bottom row of one and the top row of the one below) must meet: a line leaving a cell
// goes on in its neighbour, and nothing ends at the boundary.
std::set<int> edgePixels(const RgbImage& image, int col, int row, char edge, Rgb ink) {
  // Holds offsets along the edge, not frame coordinates, so the sets of two touching edges can be
  // compared directly.
  std::set<int> lit;
  for (int i = 0; i < 16; ++i) {
    const bool vertical = edge == 'l' || edge == 'r';
    // The top and bottom edges are 8 pixels long, the left and right ones 16.
    if (!vertical && i >= 8) break;
    const int gx = edge == 'l' ? 0 : edge == 'r' ? 7 : i;
    const int gy = edge == 't' ? 0 : edge == 'b' ? 15 : i;
    if (cellPixel(image, col, row, gx, gy) == ink) lit.insert(i);
  }
  return lit;
}

void expectJoins(const TextScreen& screen, int left, int top, int right, int bottom,
                 Rgb ink = vga(15)) {
  // Drawn without the cursor, whose underline could add ink to a cell edge.
  const RgbImage image = renderText(screen, false);
  int lines = 0;  // boundaries a line crosses
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      if (col < right) {
        lines += !edgePixels(image, col, row, 'r', ink).empty();
        // Two empty edges are equal too, so blank neighbours pass here; the count in lines guards
        // against a picture without any ink.
        EXPECT_EQ(edgePixels(image, col, row, 'r', ink), edgePixels(image, col + 1, row, 'l', ink))
            << "between cells " << col << " and " << col + 1 << " of row " << row << " ("
            << int(screen.charAt(col, row)) << ", " << int(screen.charAt(col + 1, row)) << ")";
      }
      if (row < bottom) {
        lines += !edgePixels(image, col, row, 'b', ink).empty();
        EXPECT_EQ(edgePixels(image, col, row, 'b', ink), edgePixels(image, col, row + 1, 't', ink))
            << "between rows " << row << " and " << row + 1 << " of column " << col << " ("
            << int(screen.charAt(col, row)) << ", " << int(screen.charAt(col, row + 1)) << ")";
      }
    }
  }
  // For the 6 by 4 frame of the style test, lines cross 5 boundaries in the top row, 5 in the
  // bottom row and 3 on each side, 16 in all, against a threshold of 5 + 3 = 8. A wrong ink colour
  // would leave the count at 0.
  EXPECT_GT(lines, (right - left + bottom - top)) << "too few lines drawn in the ink colour";
}

TEST(RenderText, FramesOfEveryStyleJoinSeamlessly) {
  for (int style = 1; style <= 4; ++style) {
    TextScreen screen;
    // Column, row, width, height: 6 by 4 cells from (10, 5) end at (15, 8), the corners passed on
    // below.
    screen.drawFrameBox(10, 5, 6, 4, 0x0F, style, 0);
    SCOPED_TRACE("style " + std::to_string(style));
    expectJoins(screen, 10, 5, 15, 8);
  }
}

TEST(RenderText, JunctionsAndSeparatorsJoinSeamlessly) {
  TextScreen screen;
  const char* const grid[] = {"┌─┬─┐ ╔═╦═╗ ╓─╥─╖ ╒═╤═╕", "├─┼─┤ ╠═╬═╣ ╟─╫─╢ ╞═╪═╡",
                              "│ │ │ ║ ║ ║ ║ ║ ║ │ │ │", "└─┴─┘ ╚═╩═╝ ╙─╨─╜ ╘═╧═╛"};
  for (int i = 0; i < 4; ++i) screen.writeText(3, 3 + i, cp437(grid[i]), 0x0F);
  // Blocks are 5 cells wide with a blank column between them, hence the step of 6: the last one
  // covers columns 21 to 25.
  for (int block = 0; block < 4; ++block) expectJoins(screen, 3 + block * 6, 3, 7 + block * 6, 6);
  // A drop-down separator line meets the frame it overwrites.
  TextScreen menu;
  menu.drawFrameBox(2, 2, 8, 5, 0x0F, 3, 0);
  menu.writeText(2, 4, cp437("├──────┤"), 0x0F);
  expectJoins(menu, 2, 2, 9, 6);
}

TEST(RenderText, HorizontalAndVerticalLinesRunAcrossCells) {
  TextScreen screen;
  screen.writeText(10, 5, cp437("───"), 0x0F);
  screen.writeText(20, 5, cp437("│"), 0x0F);
  screen.writeText(20, 6, cp437("│"), 0x0F);
  const RgbImage image = renderText(screen, false);
  // The line's height within the cell is searched for, not assumed; what counts is that it stays
  // the same across the cells.
  int lineRow = -1;
  for (int gy = 0; gy < 16 && lineRow < 0; ++gy) {
    if (cellPixel(image, 10, 5, 0, gy) == vga(15)) lineRow = gy;
  }
  ASSERT_GE(lineRow, 0);
  // Pixels 72 to 95, the full width of cells 10 to 12, without a gap at the cell boundaries.
  for (int x = 9 * 8; x < 12 * 8; ++x)
    EXPECT_EQ(at(image, x, kTop + 4 * 16 + lineRow), vga(15)) << x;
  int lineCol = -1;
  for (int gx = 0; gx < 8 && lineCol < 0; ++gx) {
    if (cellPixel(image, 20, 5, gx, 0) == vga(15)) lineCol = gx;
  }
  ASSERT_GE(lineCol, 0);
  // Heights 104 to 135, which are text rows 5 and 6.
  for (int y = kTop + 4 * 16; y < kTop + 6 * 16; ++y)
    EXPECT_EQ(at(image, 19 * 8 + lineCol, y), vga(15)) << y;
}

TEST(RenderText, ShadePatternsTileWithoutSeams) {
  // Four cells of the medium shade make one unbroken checkerboard.
  TextScreen screen;
  screen.writeText(1, 1, "\xB1\xB1", 0x0F);
  screen.writeText(1, 2, "\xB1\xB1", 0x0F);
  const RgbImage image = renderText(screen, false);
  // Either phase of the checkerboard is accepted; the first pixel decides which one the rest must
  // follow.
  const bool firstLit = at(image, 0, kTop) == vga(15);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(at(image, x, kTop + y) == vga(15), ((x + y) % 2 == 0) == firstLit) << x << "," << y;
    }
  }
  // Light and dark shade: periodic within the cell, so that their tiling has no seam.
  for (const uint8_t shade : {uint8_t{0xB0}, uint8_t{0xB2}}) {
    const Glyph& g = glyphs()[shade];
    bool tilesDown = false;
    for (int period : {1, 2, 4, 8}) {
      bool periodic = true;
      // The index wraps from row 15 to row 0, so the last rows are compared with the top of the
      // same cell repeated below. A period of 16 is left out because any glyph would pass it.
      for (int y = 0; y < 16; ++y) periodic = periodic && g[y] == g[(y + period) % 16];
      tilesDown = tilesDown || periodic;
    }
    bool tilesAcross = true;
    for (int y = 0; y < 16; ++y) {
      const int row = g[y];
      // Swaps the two halves of the row. It stays the same only if they are equal, as in 0x22,
      // which means a period of 4 or a divisor of it across the cell.
      const int rotated4 = ((row << 4) | (row >> 4)) & 0xFF;
      tilesAcross = tilesAcross && row == rotated4;
    }
    EXPECT_TRUE(tilesDown) << int(shade);
    EXPECT_TRUE(tilesAcross) << int(shade);
  }
}

TEST(RenderGraphics, PixelsGoThroughThePalette) {
  GraphicsScreen screen;
  screen.setPixel(0, 0, 6);
  screen.setPixel(639, 479, 3);
  // Set after the pixel was drawn: pixels hold palette indices, so the change still reaches it.
  // 63, 0 and 32 become 255, 0 and 130.
  screen.setPalette(3, 63, 0, 32);
  const RgbImage image = renderGraphics(screen);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  EXPECT_EQ(at(image, 0, 0), (Rgb{170, 85, 0}));       // brown
  EXPECT_EQ(at(image, 639, 479), (Rgb{255, 0, 130}));  // the changed entry
  EXPECT_EQ(at(image, 1, 0), (Rgb{0, 0, 0}));
}

TEST(RenderDisplay, ShowsTheActiveScreen) {
  TextScreen text;
  GraphicsScreen graphics;
  text.writeText(1, 1, "\xDB", 0x0C);
  // Same frame position as the first pixel of text cell (1, 1) but another colour, so the result
  // tells which screen was drawn.
  graphics.setPixel(0, 40, 10);
  Display display;
  display.text = &text;
  display.graphics = &graphics;
  EXPECT_EQ(at(renderDisplay(display, false), 0, 40), vga(12));
  display.mode = DisplayMode::Graphics;
  EXPECT_EQ(at(renderDisplay(display, false), 0, 40), vga(10));
}

TEST(ScaleImage, EveryPixelBecomesASquareBlock) {
  RgbImage image;
  image.width = 2;
  image.height = 2;
  // Twelve different bytes, so that exchanged pixels or channels cannot go unnoticed.
  image.rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const RgbImage scaled = scaleImage(image, 3);
  ASSERT_EQ(scaled.width, 6);
  ASSERT_EQ(scaled.height, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(at(scaled, x, y), at(image, x / 3, y / 3)) << x << "," << y;
  }
  EXPECT_EQ(scaleImage(image, 1).rgb, image.rgb);
}

TEST(WritePng, RoundTripGivesTheSamePixels) {
  TextScreen screen;
  drawTestPattern(screen);
  const RgbImage image = scaleImage(renderText(screen, false), 2);
  const std::string path = testing::TempDir() + "/render_round_trip.png";
  std::string error;
  ASSERT_TRUE(writePng(path, image, &error)) << error;
  const RgbImage back = readPng(path);
  EXPECT_EQ(back.width, 1280);
  EXPECT_EQ(back.height, 960);
  EXPECT_TRUE(back.rgb == image.rgb);
  std::filesystem::remove(path);
}

TEST(WritePng, UnwritablePathIsReported) {
  TextScreen screen;
  std::string error;
  EXPECT_FALSE(writePng("/nonexistent-dir/x.png", renderText(screen, false), &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
  // An image without pixels is refused even though the directory can be written to.
  EXPECT_FALSE(writePng(testing::TempDir() + "/empty.png", RgbImage{}, &error));
}

// Files of this process cannot grow beyond a size, as on a full disk: a write past it fails
// (its signal ignored) with EFBIG.
class FileSizeLimit {
 public:
  // Acts on the whole process, so an instance should live just as long as the writes that have to
  // fail.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    // Ignored before the limit is set: by default SIGXFSZ ends the process, and the write could
    // not return its error.
    previousSignal_ = signal(SIGXFSZ, SIG_IGN);
    // Keeps the hard limit. Lowering that could not be undone without privileges, and the
    // destructor would fail to restore it.
    const rlimit limit{bytes, previous_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // Reverse order of the constructor, so the signal is still ignored for as long as the small
    // limit holds.
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previousSignal_);
  }

 private:
  rlimit previous_{};
  sighandler_t previousSignal_;
};

// Names without their directory, and not those inside subdirectories. The set removes the
// iterator's unspecified order, and a link is listed under its own name.
std::set<std::string> entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(WritePng, FailedWriteLeavesNoFileAndTheOldOneAsItWas) {
  test::ScratchDirectory dir;
  TextScreen screen;
  // The picture has to need more than 1024 bytes as a PNG, otherwise the limit below would not
  // stop it.
  drawTestPattern(screen);
  const RgbImage image = renderText(screen, false);
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // limit applies.
  std::ofstream(dir.file("old.png")) << "old";
  std::string error;
  {
    const FileSizeLimit full(1024);
    EXPECT_FALSE(writePng(dir.file("new.png"), image, &error));
    EXPECT_NE(error.find(dir.file("new.png")), std::string::npos) << error;
    EXPECT_FALSE(writePng(dir.file("old.png"), image, &error));
  }
  // The full listing also catches a leftover under some other name, which checking for new.png
  // alone would miss.
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"old.png"});
  EXPECT_EQ(test::fileBytes(dir.file("old.png")), "old");

  // With room, both are written; through a link the picture replaces the linked file.
  std::filesystem::create_directory(dir.file("pictures"));
  // The target is relative to the link's own directory. It does not exist yet; the next line
  // creates it.
  std::filesystem::create_symlink("pictures/linked.png", dir.file("link.png"));
  std::ofstream(dir.file("pictures/linked.png")) << "linked";
  for (const char* name : {"new.png", "old.png", "link.png"}) {
    ASSERT_TRUE(writePng(dir.file(name), image, &error)) << error;
    EXPECT_TRUE(readPng(dir.file(name)).rgb == image.rgb) << name;
  }
  // The link must survive as a link, and neither directory may hold an extra file after the
  // replacement.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.png")));
  EXPECT_EQ(entries(dir.path()),
            (std::set<std::string>{"link.png", "new.png", "old.png", "pictures"}));
  EXPECT_EQ(entries(dir.file("pictures")), std::set<std::string>{"linked.png"});
}

TEST(TestPattern, ShowsEveryCodeAndEveryColour) {
  TextScreen screen;
  drawTestPattern(screen);
  std::set<int> codes, foregrounds, backgrounds;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const Cell cell = screen.cell(col, row);
      codes.insert(cell.ch);
      foregrounds.insert(cell.attr & 15);
      backgrounds.insert(cell.attr >> 4);
    }
  }
  EXPECT_EQ(codes.size(), 256u);
  EXPECT_EQ(foregrounds.size(), 16u);
  EXPECT_EQ(backgrounds.size(), 16u);
  // These cells are yellow, so the default white ink would find no lines.
  expectJoins(screen, 58, 20, 72, 24, vga(14));  // the block of frame junctions
}

TEST(TestPattern, GraphicsScreenShowsTheSameCells) {
  TextScreen text;
  drawTestPattern(text);
  GraphicsScreen graphics;
  drawTestPattern(graphics);
  Display display;
  display.text = &text;
  display.graphics = &graphics;
  const RgbImage textImage = renderDisplay(display, false);
  display.mode = DisplayMode::Graphics;
  const RgbImage graphicsImage = renderDisplay(display, false);
  // Text row r is at y 40 + 16 (r - 1) in the text frame and at 16 (r - 1) on the graphics screen.
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(at(graphicsImage, x, y), at(textImage, x, y + 40)) << x << "," << y;
    }
  }
  // Rows 27 and 28 lie below the 25 rows compared above: the graphics screen has room for 480 / 16
  // = 30.
  EXPECT_NE(graphics.textRowString(27).find("Grafikbildschirm"), std::string::npos);
  EXPECT_NE(graphics.textRowString(28).find(cp437("ä ö ü Ä Ö Ü ß")), std::string::npos);
}

}  // namespace
}  // namespace pk
