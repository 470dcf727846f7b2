#pragma once
// A printer byte stream of this system as the 24-pin printer prints it: text lines in a
// 10 cpi font with bold and underline, bit-image bands in modes 32, 38 and 39, line feeds
// by the current spacing, on pages of 8.27 x 11.69 inch.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/rgb_image.h"

namespace pk {

// Positions on the paper are counted in units of 1/180 inch, the printer's dot pitch.
inline constexpr int kPrinterUnitsPerInch = 180;
inline constexpr int kPageLeftUnits = 18;  // where the print head's column 0 meets the paper
inline constexpr int kPageTopUnits = 30;   // the first print line, below the top edge
inline constexpr double kPageWidthInches = 8.27;
inline constexpr double kPageHeightInches = 11.69;

// What one printout may take: the paper of 16 pages (4.75 m), and no more pixels in one
// rendering than these (two pages at 720 dpi); a stream that feeds further is refused.
inline constexpr int kMostPrintoutPages = 16;
inline constexpr int64_t kMostPrintoutPixels = 128'000'000;
// A printer stream is read whole, up to this size.
inline constexpr size_t kMostPrinterStreamBytes = size_t{64} << 20;

// A byte sequence this printer does not take; offset is where the sequence starts.
class PrintoutError : public std::runtime_error {
 public:
  PrintoutError(size_t offset, const std::string& what);
  size_t offset() const { return offset_; }

 private:
  size_t offset_;
};

// The printed paper at dpi pixels per inch, as many pages long as the stream fills (at
// least one, at most the pages one printout may take). Throws PrintoutError.
RgbImage renderPrintout(std::string_view bytes, int dpi);

// The same paper as grey levels (255 is the paper), width * height of them row by row.
struct PrintoutPaper {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;
};
// Prints onto paper whose storage stays from an earlier printout, so that many printouts in a
// row (a fuzzing run) take no new memory each. Throws PrintoutError (its width and height
// then 0).
void printOnto(PrintoutPaper& paper, std::string_view bytes, int dpi);

// A paper position in units as a pixel edge at dpi (halves away from the paper's corner).
int unitsToPixels(int units, int dpi);

}  // namespace pk
