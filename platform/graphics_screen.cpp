/*
 * Keeps the picture as one colour index per byte and beside it the printed characters. Lines and
 * points go from world coordinates through toScreen to screen positions, are rounded, and reach
 * setPixel by way of the viewport test in setClipped. Text and the viewport frame call setPixel
 * directly, so the viewport does not cut them. The pen links successive lineTo calls, and the text
 * position links successive prints.
 */
#include "platform/graphics_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/font.h"

namespace pk {

GraphicsScreen::GraphicsScreen() {
  // Without this call the palette would stay all black.
  reset();
}

// Before the first pixel is set this returns a shared blank picture, so readers get the full size
// either way. A reference kept from then does not show later drawing.
const std::vector<uint8_t>& GraphicsScreen::pixels() const {
  static const std::vector<uint8_t> kBlank(kWidth * kHeight, 0);
  return pixels_.empty() ? kBlank : pixels_;
}

Rgb6 GraphicsScreen::defaultColour(int index) {
  static constexpr Rgb6 kVga[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  return kVga[index & 15];
}

void GraphicsScreen::reset() {
  for (int i = 0; i < 16; ++i) palette_[i] = defaultColour(i);
  resetViewport();
  clear();
}

// Palette, viewport, world window and pen stay as they are.
void GraphicsScreen::clear() {
  // One memset: an instrumented build (the sanitizers, the fuzzer) checks each byte of a loop.
  if (!pixels_.empty()) std::memset(pixels_.data(), 0, pixels_.size());
  for (auto& row : textLayer_) row.fill(' ');
  textRow_ = 1;
  textCol_ = 1;
}

// Components are masked, not limited: 63 stays 63, but 64 becomes 0.
void GraphicsScreen::setPalette(int index, int r, int g, int b) {
  palette_[index & 15] = Rgb6{static_cast<uint8_t>(r & 63), static_cast<uint8_t>(g & 63),
                              static_cast<uint8_t>(b & 63)};
}

void GraphicsScreen::setPixel(int x, int y, int colour) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  // The buffer is created by the first pixel on the screen, even one of colour 0.
  if (pixels_.empty()) pixels_.assign(kWidth * kHeight, 0);
  pixels_[y * kWidth + x] = static_cast<uint8_t>(colour & 15);
}

int GraphicsScreen::pixel(int x, int y) const {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight || pixels_.empty()) return 0;
  return pixels_[y * kWidth + x];
}

void GraphicsScreen::setViewport(int x1, int y1, int x2, int y2, int frameColour) {
  vx1_ = x1;
  vy1_ = y1;
  vx2_ = x2;
  vy2_ = y2;
  world_ = false;
  // The pen starts in the middle, by integer division: (326, 166)-(594, 434) gives (460, 300).
  pen_ = ScreenPoint{static_cast<double>((x1 + x2) / 2), static_cast<double>((y1 + y2) / 2)};
  if (frameColour < 0) return;
  // The frame lies one pixel outside the viewport, where setClipped would drop it, hence setPixel.
  for (int x = x1 - 1; x <= x2 + 1; ++x) {
    setPixel(x, y1 - 1, frameColour);
    setPixel(x, y2 + 1, frameColour);
  }
  for (int y = y1 - 1; y <= y2 + 1; ++y) {
    setPixel(x1 - 1, y, frameColour);
    setPixel(x2 + 1, y, frameColour);
  }
}

void GraphicsScreen::resetViewport() {
  vx1_ = 0;
  vy1_ = 0;
  vx2_ = kWidth - 1;
  vy2_ = kHeight - 1;
  world_ = false;
}

// Opposite corners must differ in both x and y, since toScreen divides by the differences.
void GraphicsScreen::setWorld(double x1, double y1, double x2, double y2) {
  world_ = true;
  wx1_ = x1;
  wy1_ = y1;
  wx2_ = x2;
  wy2_ = y2;
}

GraphicsScreen::ScreenPoint GraphicsScreen::toScreen(double x, double y) const {
  if (!world_) return ScreenPoint{vx1_ + x, vy1_ + y};
  // The vertical term counts down from wy2_ because screen rows grow downwards. With the full
  // screen and a world of (-1, -1)-(1, 1), the point (0, 0) lands at (319.5, 239.5).
  return ScreenPoint{vx1_ + (x - wx1_) * (vx2_ - vx1_) / (wx2_ - wx1_),
                     vy1_ + (wy2_ - y) * (vy2_ - vy1_) / (wy2_ - wy1_)};
}

namespace {

// Far outside the screen every pixel is clipped anyway; up to here pixel numbers stay exact
// integers and a line's walk stays short.
constexpr double kFar = 1 << 20;

bool isNear(double v) {
  return v >= -kFar && v <= kFar;
}

// In the default rounding mode halves go to the even neighbour: 319.5 gives 320, 2.5 gives 2.
// Callers check the range first, as the cast is undefined for values an int can't hold.
int nearestPixel(double v) {
  return static_cast<int>(std::nearbyint(v));
}

// Cuts the segment a-b to the square of +-kFar (parametric clipping); false when nothing of
// it lies inside or a coordinate is not a number.
bool clipToNear(double& ax, double& ay, double& bx, double& by) {
  if (isNear(ax) && isNear(ay) && isNear(bx) && isNear(by)) return true;
  if (std::isnan(ax) || std::isnan(ay) || std::isnan(bx) || std::isnan(by)) return false;
  const double dx = bx - ax, dy = by - ay;
  // t runs from 0 at a to 1 at b. Edges with negative p raise the entry t0, those with positive p
  // lower the exit t1. From (0, 0) to (4194304, 0) the right edge gives t1 = 0.25, so the end
  // moves to x = 1048576.
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax + kFar, kFar - ax, ay + kFar, kFar - ay};
  for (int k = 0; k < 4; ++k) {
    // The segment runs parallel to this edge, so it is either wholly outside it or not limited by
    // it.
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    if (p[k] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
  }
  if (!(t0 <= t1)) return false;
  // The new start is held back because the new end is still computed from the old ax and ay.
  const double x0 = ax + t0 * dx, y0 = ay + t0 * dy;
  bx = ax + t1 * dx;
  by = ay + t1 * dy;
  ax = x0;
  ay = y0;
  // An infinite coordinate can turn into a not-a-number above, which isNear refuses.
  return isNear(ax) && isNear(ay) && isNear(bx) && isNear(by);
}

}  // namespace

void GraphicsScreen::setClipped(int x, int y, int colour) {
  if (x < vx1_ || x > vx2_ || y < vy1_ || y > vy2_) return;
  setPixel(x, y, colour);
}

void GraphicsScreen::plot(double x, double y, int colour) {
  // The pen moves even when the point is not drawn.
  pen_ = toScreen(x, y);
  if (!isNear(pen_.x) || !isNear(pen_.y)) return;
  setClipped(nearestPixel(pen_.x), nearestPixel(pen_.y), colour);
}

void GraphicsScreen::moveTo(double x, double y) {
  pen_ = toScreen(x, y);
}

void GraphicsScreen::lineTo(double x, double y, int colour) {
  const ScreenPoint to = toScreen(x, y);
  double ax = pen_.x, ay = pen_.y, bx = to.x, by = to.y;
  // The pen takes the unclipped target before any return, so the next line starts from the true
  // end and keeps its slope.
  pen_ = to;
  if (!clipToNear(ax, ay, bx, by)) return;
  drawLine(Point{nearestPixel(ax), nearestPixel(ay)}, Point{nearestPixel(bx), nearestPixel(by)},
           colour);
}

void GraphicsScreen::drawLine(Point from, Point to, int colour) {
  int x0 = from.x, y0 = from.y;
  const int dx = std::abs(to.x - x0), sx = x0 < to.x ? 1 : -1;
  const int dy = -std::abs(to.y - y0), sy = y0 < to.y ? 1 : -1;
  // Integer stepping with dy held negative; err decides whether x, y or both advance. From (0, 0)
  // to (3, 1) err starts at 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
  int err = dx + dy;
  for (;;) {
    setClipped(x0, y0, colour);
    if (x0 == to.x && y0 == to.y) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Positions outside the grid move to the nearest edge: (0, 99) becomes row 1, column 80.
void GraphicsScreen::locate(int row, int col) {
  textRow_ = row < 1 ? 1 : (row > kTextRows ? kTextRows : row);
  textCol_ = col < 1 ? 1 : (col > kTextColumns ? kTextColumns : col);
}

void GraphicsScreen::drawGlyph(int row, int col, uint8_t ch) {
  textLayer_[row - 1][col - 1] = ch;
  const Glyph& glyph = glyphs()[ch];
  const int x0 = (col - 1) * 8;
  const int y0 = (row - 1) * 16;
  for (int gy = 0; gy < 16; ++gy) {
    for (int gx = 0; gx < 8; ++gx) {
      // The highest bit is the leftmost pixel. Unset bits are painted 0, so a character replaces
      // what lay under its cell.
      setPixel(x0 + gx, y0 + gy, (glyph[gy] & (0x80 >> gx)) ? kTextColour : 0);
    }
  }
}

void GraphicsScreen::printText(std::string_view cp437Text) {
  for (const char c : cp437Text) {
    // The wrap waits for the next character: after column 80 the position rests at 81. So
    // printLine with exactly 80 characters moves down one row, not two, and filling row 30 does
    // not scroll yet.
    if (textCol_ > kTextColumns) newLine();
    drawGlyph(textRow_, textCol_, static_cast<uint8_t>(c));
    ++textCol_;
  }
}

void GraphicsScreen::printLine(std::string_view cp437Text) {
  printText(cp437Text);
  newLine();
}

void GraphicsScreen::newLine() {
  textCol_ = 1;
  if (textRow_ < kTextRows) {
    ++textRow_;
    return;
  }
  // Past the last row the whole screen moves up one text row.
  if (!pixels_.empty()) {
    // Copying forwards works on the overlapping ranges because the target starts before the
    // source.
    std::copy(pixels_.begin() + 16 * kWidth, pixels_.end(), pixels_.begin());
    std::fill(pixels_.end() - 16 * kWidth, pixels_.end(), 0);
  }
  for (int r = 0; r + 1 < kTextRows; ++r) textLayer_[r] = textLayer_[r + 1];
  textLayer_[kTextRows - 1].fill(' ');
}

void GraphicsScreen::eraseLastCharacter() {
  if (textCol_ <= 1) {
    if (textRow_ <= 1) return;
    // The line wrapped: its last character is at the end of the row above.
    --textRow_;
    // One past the last column, so the decrement below lands on column 80.
    textCol_ = kTextColumns + 1;
  }
  --textCol_;
  drawGlyph(textRow_, textCol_, ' ');
}

// Returns the raw code page 437 bytes; a row outside 1 to 30 gives 80 blanks.
std::string GraphicsScreen::textRowString(int row) const {
  if (row < 1 || row > kTextRows) return std::string(kTextColumns, ' ');
  return std::string(textLayer_[row - 1].begin(), textLayer_[row - 1].end());
}

}  // namespace pk
