#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/graphics_screen.h"

namespace pk {
namespace {

int countColour(const GraphicsScreen& g, int colour) {
  int n = 0;
  for (const uint8_t p : g.pixels()) n += p == colour;
  return n;
}

void fill(GraphicsScreen& g, int colour) {
  for (int y = 0; y < GraphicsScreen::kHeight; ++y)
    for (int x = 0; x < GraphicsScreen::kWidth; ++x) g.setPixel(x, y, colour);
}

TEST(GraphicsScreenPixels, SetReadAndIgnoreOutside) {
  // A screen never drawn on reads as a whole blank screen, scrolled or not.
  GraphicsScreen blank;
  for (int k = 0; k < 31; ++k) blank.newLine();
  ASSERT_EQ(blank.pixels().size(), size_t{640 * 480});
  EXPECT_EQ(countColour(blank, 0), 640 * 480);
  EXPECT_EQ(blank.pixel(639, 479), 0);

  GraphicsScreen g;
  g.setPixel(0, 0, 15);
  g.setPixel(639, 479, 17);  // colours are taken modulo 16
  g.setPixel(640, 0, 4);
  g.setPixel(-1, 5, 4);
  EXPECT_EQ(g.pixel(0, 0), 15);
  EXPECT_EQ(g.pixel(639, 479), 1);
  EXPECT_EQ(g.pixel(640, 0), 0);
  EXPECT_EQ(countColour(g, 4), 0);
  g.clear();
  EXPECT_EQ(countColour(g, 0), 640 * 480);
}

TEST(GraphicsScreenPalette, DefaultColoursAndSixBitEntries) {
  GraphicsScreen g;
  EXPECT_EQ(g.palette(6), (Rgb6{42, 21, 0}));
  EXPECT_EQ(g.palette(9), (Rgb6{21, 21, 63}));
  g.setPalette(6, 63, 0, 10);
  EXPECT_EQ(g.palette(6), (Rgb6{63, 0, 10}));
  g.reset();
  EXPECT_EQ(g.palette(6), (Rgb6{42, 21, 0}));
}

TEST(GraphicsScreenViewport, ClipsDrawingAndFramesOutsideWithoutClearingInside) {
  GraphicsScreen g;
  fill(g, 3);
  g.setViewport(100, 50, 199, 149, 14);
  // The frame lies one pixel outside the viewport; the inside keeps its pixels.
  for (int x = 99; x <= 200; ++x) {
    EXPECT_EQ(g.pixel(x, 49), 14);
    EXPECT_EQ(g.pixel(x, 150), 14);
  }
  for (int y = 49; y <= 150; ++y) {
    EXPECT_EQ(g.pixel(99, y), 14);
    EXPECT_EQ(g.pixel(200, y), 14);
  }
  EXPECT_EQ(g.pixel(100, 50), 3);
  EXPECT_EQ(g.pixel(150, 100), 3);
  EXPECT_EQ(g.pixel(98, 48), 3);
  EXPECT_EQ(countColour(g, 14), 2 * 102 + 2 * 100);

  // Without a world window, drawing is in pixels relative to the viewport's corner.
  g.plot(0, 0, 1);
  EXPECT_EQ(g.pixel(100, 50), 1);
  g.plot(-1, 0, 1);
  g.plot(100, 0, 1);
  EXPECT_EQ(g.pixel(99, 50), 14);
  EXPECT_EQ(g.pixel(200, 50), 14);
  g.moveTo(-50, 10);
  g.lineTo(300, 10, 2);  // only the part inside the viewport is drawn
  EXPECT_EQ(countColour(g, 2), 100);
  EXPECT_EQ(g.pixel(100, 60), 2);
  EXPECT_EQ(g.pixel(199, 60), 2);
}

TEST(GraphicsScreenWorld, MapsToTheNearestPixelWithYUp) {
  GraphicsScreen g;
  g.setViewport(0, 0, 639, 479);
  g.setWorld(-1, -1, 1, 1);
  g.plot(-1, 1, 1);  // top left
  EXPECT_EQ(g.pixel(0, 0), 1);
  g.plot(1, -1, 2);  // bottom right
  EXPECT_EQ(g.pixel(639, 479), 2);
  g.plot(0, 0, 3);  // 319.5 and 239.5: ties go to the even pixel
  EXPECT_EQ(g.pixel(320, 240), 3);
  g.plot(0, 0.5, 4);  // y grows upwards: 119.75
  EXPECT_EQ(g.pixel(320, 120), 4);
  g.plot(-0.999, -0.999, 5);  // 0.3195 and 478.76
  EXPECT_EQ(g.pixel(0, 479), 5);

  GraphicsScreen v;
  v.setViewport(200, 100, 300, 200);
  v.setWorld(0, 0, 10, 10);
  v.plot(5, 5, 6);
  EXPECT_EQ(v.pixel(250, 150), 6);
  v.plot(0, 10, 7);
  EXPECT_EQ(v.pixel(200, 100), 7);
  v.plot(11, 5, 8);  // outside the viewport: clipped
  EXPECT_EQ(countColour(v, 8), 0);
}

// The pictures of stored runs and the hardcopy use world windows of one pixel per unit:
// world 0 .. k on a viewport k pixels wide, so that every integer world point is one pixel.
TEST(GraphicsScreenWorld, ScaleOneWindowsHitExactlyTheirPixels) {
  const struct {
    int left, top, k;
  } windows[] = {
      {350, 200, 2 * 101},  // the intensity and phase pictures of a 101 x 101 raster
      {350, 200, 2 * 3},
      {100, 40, 4 * 101},  // the hardcopy picture
  };
  for (const auto& w : windows) {
    GraphicsScreen g;
    g.setViewport(w.left, w.top, w.left + w.k, w.top + w.k, 15);
    g.setWorld(0, 0, w.k, w.k);
    for (int wx = 0; wx <= w.k; ++wx) {
      for (int wy = 0; wy <= w.k; ++wy) {
        g.plot(wx, wy, 1 + (wx + wy) % 13);
        ASSERT_EQ(g.pixel(w.left + wx, w.top + w.k - wy), 1 + (wx + wy) % 13)
            << w.k << ": " << wx << "," << wy;
      }
    }
    // Every pixel of the viewport was hit once; the frame outside it stays whole.
    EXPECT_EQ(countColour(g, 0), 640 * 480 - (w.k + 3) * (w.k + 3)) << w.k;
    EXPECT_EQ(countColour(g, 15), 4 * (w.k + 2)) << w.k;
  }
}

TEST(GraphicsScreenLines, FromThePenWithBothEndsAndMovingThePen) {
  GraphicsScreen g;
  g.moveTo(10, 10);
  g.lineTo(20, 10, 1);
  EXPECT_EQ(countColour(g, 1), 11);
  EXPECT_EQ(g.pixel(10, 10), 1);
  EXPECT_EQ(g.pixel(20, 10), 1);
  g.lineTo(20, 0, 2);  // continues from the end of the last line
  EXPECT_EQ(countColour(g, 2), 11);
  EXPECT_EQ(g.pixel(20, 0), 2);
  g.lineTo(30, 10, 3);  // a diagonal: one pixel per step
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(g.pixel(20 + k, k), 3);
  EXPECT_EQ(countColour(g, 3), 11);
  g.moveTo(0, 100);
  g.lineTo(9, 103, 4);  // a shallow line: every column once
  EXPECT_EQ(countColour(g, 4), 10);
  EXPECT_EQ(g.pixel(0, 100), 4);
  EXPECT_EQ(g.pixel(9, 103), 4);
}

TEST(GraphicsScreenLines, PointsFarOutsideOrNotNumbersAreClippedSafely) {
  GraphicsScreen g;
  g.setViewport(0, 0, 639, 479);
  g.setWorld(0, 0, 640, 480);
  g.moveTo(-1e12, 240);
  g.lineTo(1e12, 240, 5);  // a horizontal line through the whole screen
  EXPECT_EQ(countColour(g, 5), 640);
  g.moveTo(-1e9, -1e9);
  g.lineTo(1e9, 1e9, 6);  // through the bottom left corner, leaving at the top near x = 480
  EXPECT_EQ(countColour(g, 6), 480);
  EXPECT_EQ(g.pixel(0, 479), 6);
  EXPECT_TRUE(g.pixel(320, 158) == 6 || g.pixel(320, 159) == 6 || g.pixel(320, 160) == 6);
  g.moveTo(-1e300, 1e300);
  g.lineTo(1e300, -1e300, 8);  // beyond any precision: drawn or not, but quickly and safely
  EXPECT_LE(countColour(g, 8), 640);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  g.plot(nan, 5, 7);
  g.lineTo(10, 10, 7);
  g.plot(std::numeric_limits<double>::infinity(), 0, 7);
  EXPECT_EQ(countColour(g, 7), 0);
}

TEST(GraphicsScreenText, PrintsCellsAndScrollsPastRow30) {
  GraphicsScreen g;
  g.printText("A");
  EXPECT_EQ(g.textRowString(1).substr(0, 2), "A ");
  EXPECT_GT(countColour(g, 15), 0);  // the glyph is drawn in colour 15
  g.clear();
  for (int k = 1; k <= 31; ++k) g.printLine("L" + std::to_string(k));
  EXPECT_EQ(g.textRowString(1).substr(0, 3), "L3 ");
  EXPECT_EQ(g.textRowString(29).substr(0, 4), "L31 ");
  EXPECT_EQ(g.textRowString(30), std::string(80, ' '));
  EXPECT_EQ(g.textRow(), 30);
  EXPECT_EQ(g.textColumn(), 1);

  // The pixels moved with the text: row 1 looks like "L3" printed there.
  GraphicsScreen fresh;
  fresh.printText("L3");
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(g.pixel(x, y), fresh.pixel(x, y)) << x << "," << y;
  for (int y = 464; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(g.pixel(x, y), 0);
}

TEST(GraphicsScreenText, LongTextWrapsAndEraseGoesBack) {
  GraphicsScreen g;
  g.locate(5, 79);
  g.printText("xyz");
  EXPECT_EQ(g.textRowString(5).substr(78), "xy");
  EXPECT_EQ(g.textRowString(6).substr(0, 2), "z ");
  g.eraseLastCharacter();
  EXPECT_EQ(g.textRowString(6).substr(0, 1), " ");
  EXPECT_EQ(g.textColumn(), 1);
  g.eraseLastCharacter();  // back across the wrap, onto the end of row 5
  EXPECT_EQ(g.textRowString(5).substr(78), "x ");
  EXPECT_EQ(g.textRow(), 5);
  EXPECT_EQ(g.textColumn(), 80);
  g.locate(40, 0);  // held inside the text area
  EXPECT_EQ(g.textRow(), 30);
  EXPECT_EQ(g.textColumn(), 1);
}

}  // namespace
}  // namespace pk
