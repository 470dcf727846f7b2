#pragma once
// HC24: the intensity raster as a dither picture on the graphics screen, and a screen area
// sent to a 24-pin printer as bit-image bands.
#include <cstdint>
#include <string_view>

namespace pk {

class Machine;
class PrinterPort;

// One density of the bit-image printout.
struct HardcopyVariant {
  uint8_t mode;        // the ESC "*" mode byte
  int columnsPerInch;  // printed columns per inch, one screen column each
  int rowsPerBand;     // screen rows in one band of 24 pins
  int pinsPerRow;      // consecutive pins that print one screen row
};

inline constexpr HardcopyVariant kHardcopyLarge{32, 60, 8, 3};
inline constexpr HardcopyVariant kHardcopyMedium{38, 90, 12, 2};
inline constexpr HardcopyVariant kHardcopySmall{39, 180, 24, 1};

// The dot pattern level of a raster value v: 0 (no dots) or 1 to 16, from g = 16 v.
int dotLevel(float v);
// Whether the 4 x 4 DotPattern of a level (1 to 16) has a dot in row and column (0 to 3,
// from the top left).
bool hasDot(int level, int row, int column);

// Draws raster.dat (open under rasterFile, n x n) as the dither picture inside a frame at
// (99, 39). Returns n, or 0 when the user pressed Esc.
int32_t drawHardcopyImage(Machine& machine, int16_t rasterFile, int32_t n);

// Sends the screen pixels from (x1, y1) to (x2, y2) to the printer in the given density,
// margin millimetres of blank columns in front. Returns the error: 1 when the printer was
// not ready or stopped being ready, else 0.
int16_t printScreenArea(Machine& machine, const HardcopyVariant& variant, int16_t x1, int16_t y1,
                        int16_t x2, int16_t y2, float margin);

// Writes the bytes to the open raw channel while error is 0 and the printer reads ready;
// otherwise drops them. Returns the error after them: 1 once they were dropped.
int16_t sendPrinterBytes(PrinterPort& printer, std::string_view bytes, int16_t error);

}  // namespace pk
