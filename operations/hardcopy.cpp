#include "operations/hardcopy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/data_field.h"
#include "core/field_sites.h"
#include "core/stored_map.h"
#include "platform/machine.h"
#include "ui/raster_picture.h"

namespace pk {

namespace {

constexpr int kFrameColour = 15;
constexpr int kDotColour = 15;
constexpr char kEsc = '\x1B';

// The dots of each level in its 4 x 4 cell, rows from the top. Levels 1 to 3 grow from the
// centre, level 4 is the four corners, and from there every level adds one dot.
constexpr const char* kDotPatterns[16][4] = {
    {"....", "....", ".X..", "...."}, {"....", "..X.", ".X..", "...."},
    {"....", "..X.", ".XX.", "...."}, {"X..X", "....", "....", "X..X"},
    {"X..X", "....", ".X..", "X..X"}, {"X..X", "..X.", ".X..", "X..X"},
    {"X..X", ".XX.", ".X..", "X..X"}, {"X..X", ".XX.", ".XX.", "X..X"},
    {"X.XX", ".XX.", ".XX.", "X..X"}, {"X.XX", ".XXX", ".XX.", "X..X"},
    {"X.XX", ".XXX", ".XX.", "XX.X"}, {"X.XX", ".XXX", "XXX.", "XX.X"},
    {"XXXX", ".XXX", "XXX.", "XX.X"}, {"XXXX", ".XXX", "XXX.", "XXXX"},
    {"XXXX", "XXXX", "XXX.", "XXXX"}, {"XXXX", "XXXX", "XXXX", "XXXX"},
};

// The dots of each level 0 to 16 as 16 bits, bit 4 row + column.
const std::array<uint16_t, 17>& dotMasks() {
  static const std::array<uint16_t, 17> masks = [] {
    std::array<uint16_t, 17> m{};
    for (int level = 1; level <= 16; ++level) {
      for (int dot = 0; dot < 16; ++dot) {
        if (hasDot(level, dot / 4, dot % 4)) m[level] |= static_cast<uint16_t>(1u << dot);
      }
    }
    return m;
  }();
  return masks;
}

// Cell (i, j) covers world x 4i - 3 .. 4i and world y 4j - 3 .. 4j, y upwards.
void drawCell(GraphicsScreen& screen, int32_t i, int32_t j, int level) {
  const uint16_t dots = level >= 1 && level <= 16 ? dotMasks()[static_cast<size_t>(level)] : 0;
  for (int dot = 0; dots >> dot != 0; ++dot) {
    if ((dots >> dot & 1u) != 0) screen.plot(4 * i - 3 + dot % 4, 4 * j - dot / 4, kDotColour);
  }
}

bool eightDark(const uint8_t* pixels) {
  uint64_t eight = 0;
  std::memcpy(&eight, pixels, sizeof eight);
  return eight == 0;
}

// The 24 pins of each printed column x1 .. x2 of one band, pin 1 in the most significant
// bit: the band's screen rows from the top, each on pinsPerRow pins. Rows below y2 and
// pixels off the screen print no dots. Row by row, as the screen holds its pixels.
std::vector<uint32_t> bandPins(const GraphicsScreen& screen, const HardcopyVariant& variant, int x1,
                               int x2, int y2, int bandTop) {
  std::vector<uint32_t> pins(static_cast<size_t>(std::max(0, x2 - x1 + 1)), 0);
  const int left = std::max(x1, 0), right = std::min(x2, GraphicsScreen::kWidth - 1);
  for (int row = 0; row < variant.rowsPerBand; ++row) {
    const int y = bandTop + row;
    if (y > y2 || y < 0 || y >= GraphicsScreen::kHeight) continue;
    uint32_t rowPins = 0;
    for (int repeat = 0; repeat < variant.pinsPerRow; ++repeat) {
      rowPins |= 0x800000u >> (row * variant.pinsPerRow + repeat);
    }
    const uint8_t* pixels =
        screen.pixels().data() + static_cast<size_t>(y) * GraphicsScreen::kWidth;
    for (int x = left; x <= right; ++x) {
      // Most of a printed screen is dark: eight dark pixels are passed at once.
      if (right - x >= 7 && eightDark(pixels + x)) {
        x += 7;
        continue;
      }
      if (pixels[x] != 0) pins[static_cast<size_t>(x - x1)] |= rowPins;
    }
  }
  return pins;
}

std::string bandLine(const GraphicsScreen& screen, const HardcopyVariant& variant, int x1, int x2,
                     int y2, int bandTop, int marginColumns) {
  const int columns = x2 - x1 + marginColumns + 1;
  std::string line{kEsc, '*', static_cast<char>(variant.mode), static_cast<char>(columns & 0xFF),
                   static_cast<char>((columns >> 8) & 0xFF)};
  line.append(3 * static_cast<size_t>(marginColumns), '\0');
  for (const uint32_t pins : bandPins(screen, variant, x1, x2, y2, bandTop)) {
    line += static_cast<char>(pins >> 16);
    line += static_cast<char>((pins >> 8) & 0xFF);
    line += static_cast<char>(pins & 0xFF);
  }
  line += "\r\n";
  return line;
}

}  // namespace

int dotLevel(float v) {
  const float g = 16.0f * v;
  // Written as a negation so that NaN also gives level 0. For v = 0.3, g is 4.8 and the level 5.
  if (!(g >= 0.1f)) return 0;
  if (g > 16.0f) return 16;
  // Level k for k - 1 < g <= k; level 1 already from 0.1.
  return static_cast<int>(std::ceil(g));
}

bool hasDot(int level, int row, int column) {
  // The range test must come first, since level 0 would index before the table.
  return level >= 1 && level <= 16 && kDotPatterns[level - 1][row][column] == 'X';
}

int32_t drawHardcopyImage(Machine& machine, int16_t rasterFile, int32_t n) {
  GraphicsScreen& screen = machine.graphics();
  const StoredMap cells =
      readStoredMap(machine.dataFields(), rasterFile, n, site::hardcopy::kRasterCell);
  screen.setViewport(100, 40, 100 + 4 * n, 40 + 4 * n, kFrameColour);
  screen.setWorld(0, 0, 4 * n, 4 * n);
  for (int32_t i = 1; i <= n; ++i) {
    for (int32_t j = 1; j <= n; ++j) {
      drawCell(screen, i, j, dotLevel(cells.at(i, j)));
      if (escapeWhileDrawing(machine)) return 0;
    }
  }
  return n;
}

int16_t sendPrinterBytes(PrinterPort& printer, std::string_view bytes, int16_t error) {
  if (error != 0) return error;
  if (printer.readPrinterStatus() != PrinterPort::kReady || !printer.writeRaw(bytes)) return 1;
  return 0;
}

int16_t printScreenArea(Machine& machine, const HardcopyVariant& variant, int16_t x1, int16_t y1,
                        int16_t x2, int16_t y2, float margin) {
  int16_t error = 0;
  const int marginColumns =
      std::max(0, static_cast<int>(
                      std::nearbyint(margin * static_cast<float>(variant.columnsPerInch) / 25.4f)));
  GraphicsScreen& screen = machine.graphics();
  screen.resetViewport();
  PrinterPort& printer = machine.printer();
  if (printer.readPrinterStatus() != PrinterPort::kReady || !printer.openRawChannel()) return 1;
  error = sendPrinterBytes(printer, "\r\n", error);
  error = sendPrinterBytes(printer, std::string{kEsc, '3', 24}, error);
  for (int bandTop = y1; bandTop <= y2 && error == 0; bandTop += variant.rowsPerBand) {
    error = sendPrinterBytes(printer, bandLine(screen, variant, x1, x2, y2, bandTop, marginColumns),
                             error);
    if (escapeWhileDrawing(machine)) break;
  }
  error = sendPrinterBytes(printer, std::string{kEsc, '2', '\r', '\n'}, error);
  printer.closeRawChannel();
  return error;
}

}  // namespace pk
