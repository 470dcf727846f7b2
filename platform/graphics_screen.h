#pragma once
// The 640 x 480 16-colour graphics screen: indexed pixels, a palette on the 0..63 scale,
// a viewport with clipping, a world window with y growing upwards, a pen for lines, and
// text in 80 x 30 cells of 8 x 16 pixels with a text layer that records what was printed.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pk {

struct Rgb6 {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb6& o) const { return r == o.r && g == o.g && b == o.b; }
};

class GraphicsScreen {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kTextColumns = 80;
  static constexpr int kTextRows = 30;
  static constexpr int kTextColour = 15;

  GraphicsScreen();

  // As a fresh switch into the mode: cleared, default palette, no viewport or world window,
  // text position (1, 1).
  void reset();
  // Clears all pixels and the text layer; the text position goes to (1, 1).
  void clear();

  static Rgb6 defaultColour(int index);
  void setPalette(int index, int r, int g, int b);
  Rgb6 palette(int index) const { return palette_[index & 15]; }

  // Screen pixels, ignoring viewport and world window.
  void setPixel(int x, int y, int colour);
  int pixel(int x, int y) const;

  // Viewport (corners included); frameColour >= 0 draws a one-pixel frame outside it.
  void setViewport(int x1, int y1, int x2, int y2, int frameColour = -1);
  void resetViewport();
  // World window mapped onto the viewport, (x1, y1) bottom left, (x2, y2) top right.
  void setWorld(double x1, double y1, double x2, double y2);
  // Drawing in world coordinates (or viewport-relative pixels without a world window),
  // clipped to the viewport. Both move the pen.
  void plot(double x, double y, int colour);
  void lineTo(double x, double y, int colour);
  void moveTo(double x, double y);

  // Text output at the text position (rows 1..30, columns 1..80).
  void locate(int row, int col);
  int textRow() const { return textRow_; }
  int textColumn() const { return textCol_; }
  void printText(std::string_view cp437Text);  // no line end
  void printLine(std::string_view cp437Text);  // text, then a line end
  void newLine();                              // scrolls up one text row past row 30
  void eraseLastCharacter();                   // for line input with Backspace
  std::string textRowString(int row) const;    // the 80 characters of a text row

  // Row after row, kWidth * kHeight of them.
  const std::vector<uint8_t>& pixels() const;

 private:
  struct Point {
    int x, y;
  };
  // A position in screen pixels before rounding to the nearest pixel.
  struct ScreenPoint {
    double x, y;
  };
  ScreenPoint toScreen(double x, double y) const;
  void setClipped(int x, int y, int colour);
  void drawLine(Point from, Point to, int colour);
  void drawGlyph(int row, int col, uint8_t ch);

  // Empty until the first pixel is set: a screen that is never drawn on (the command line's
  // run without a picture) costs no fresh pages for its 300 KB.
  std::vector<uint8_t> pixels_;
  std::array<Rgb6, 16> palette_;
  int vx1_ = 0, vy1_ = 0, vx2_ = kWidth - 1, vy2_ = kHeight - 1;
  bool world_ = false;
  double wx1_ = 0, wy1_ = 0, wx2_ = 1, wy2_ = 1;
  ScreenPoint pen_{0, 0};
  int textRow_ = 1, textCol_ = 1;
  std::array<std::array<uint8_t, kTextColumns>, kTextRows> textLayer_{};
};

}  // namespace pk
