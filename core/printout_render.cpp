/*
 * Interprets a printer byte stream and paints it as grey pixels. Printer walks the bytes once,
 * holding the head and paper positions, line spacing and text style as state, and passes
 * rectangles to Paper, which clips them to the width and grows the caller's buffer downwards.
 * Positions are summed in whole printer units and turned into pixels only where they meet the
 * paper, so rounding errors do not build up. The page limit is tested before the first byte and
 * again at each line feed.
 */
#include "core/printout_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <utility>
#include <vector>

#include "base/font.h"

namespace pk {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kCharacterUnits = 18;  // 10 characters per inch
constexpr int kLineUnits = 30;       // 1/6 inch, the line spacing after reset and ESC "2"
constexpr int kUnderlineTop = 27;    // below the glyph's descenders
constexpr int kUnderlineUnits = 2;
constexpr int kPinsPerBand = 24;
constexpr uint8_t kPaper = 255;
constexpr uint8_t kTextInk = 60;
constexpr uint8_t kStrongInk = 0;  // bold text and bit-image dots

std::string hexByte(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

std::string describeByte(uint8_t b) {
  if (b >= 0x21 && b < 0x7F)
    return hexByte(b) + " ('" + std::string(1, static_cast<char>(b)) + "')";
  return hexByte(b);
}

// The paper: grey pixels, growing downwards as the print head moves on.
class Paper {
 public:
  // The page limit is the smaller of the fixed page count and what the pixel budget holds: at 720
  // dpi a page is 5954 x 8417, about 50 million pixels, so 128 million allow 2. Where not even one
  // page fits, the limit is 0 and print() refuses at once. mostPages_ is computed from width_ and
  // pageHeight_, which must stay declared before it.
  Paper(int dpi, std::vector<uint8_t>& pixels)
      : pixels_(pixels),
        dpi_(dpi),
        width_(static_cast<int>(std::nearbyint(kPageWidthInches * dpi))),
        pageHeight_(static_cast<int>(std::nearbyint(kPageHeightInches * dpi))),
        mostPages_(static_cast<int>(std::min<int64_t>(
            kMostPrintoutPages, kMostPrintoutPixels / (int64_t{width_} * pageHeight_)))) {
    pixels_.clear();
  }

  int px(int units) const { return unitsToPixels(units, dpi_); }
  int boldShift() const { return std::max(1, dpi_ / kPrinterUnitsPerInch); }

  // Inks pixels x0 .. x1 - 1, y0 .. y1 - 1 (at least one of each), clipped to the width.
  void inkPixels(int x0, int y0, int x1, int y1, uint8_t grey) {
    // A thin shape can round to nothing: at 90 dpi units 1 and 2 both fall on pixel 1. Widening by
    // one pixel keeps the dot visible.
    x1 = std::max(x1, x0 + 1);
    y1 = std::max(y1, y0 + 1);
    // The buffer has to reach y1 before the loop indexes into it; rows are not clipped as columns
    // are.
    reachRow(y1);
    for (int y = std::max(0, y0); y < y1; ++y) {
      for (int x = std::max(0, x0); x < std::min(x1, width_); ++x) {
        uint8_t& pixel = pixels_[static_cast<size_t>(y) * width_ + x];
        // The darker value wins, so overprinting ordinary text on bold or on image dots never
        // lightens them.
        pixel = std::min(pixel, grey);
      }
    }
  }
  void inkUnits(int x0, int y0, int x1, int y1, uint8_t grey) {
    inkPixels(px(x0), px(y0), px(x1), px(y1), grey);
  }
  // Whether a line at this paper position, in units, still fits on the pages one printout
  // may take.
  bool lineFits(int units) const { return px(units + kLineUnits) <= mostPages_ * pageHeight_; }
  std::string pageLimitText() const {
    const std::string pages = "the " + std::to_string(mostPages_) + " pages one ";
    if (mostPages_ == kMostPrintoutPages) return pages + "printout may take";
    return pages + "rendering at " + std::to_string(dpi_) + " dpi may take (" +
           std::to_string(kMostPrintoutPixels / 1'000'000) + " million pixels)";
  }

  // The paper has moved past this pixel row.
  void reachRow(int row) {
    // Rows are only ever added, and resize fills just the new ones with paper, so earlier ink
    // stays. The width is the row stride and must not change between calls.
    if (row > rows_) {
      rows_ = row;
      pixels_.resize(static_cast<size_t>(rows_) * width_, kPaper);
    }
  }

  // The paper out to the end of its last page; its width and height.
  std::pair<int, int> wholePages() {
    // Rounds up to full pages: at 180 dpi a page has 2104 rows, so 2105 rows give two pages and
    // 4208 rows. An empty stream still gives one.
    const int pages = std::max(1, (rows_ + pageHeight_ - 1) / pageHeight_);
    reachRow(pages * pageHeight_);
    return {width_, rows_};
  }

 private:
  std::vector<uint8_t>& pixels_;
  int dpi_;
  int width_;
  int pageHeight_;
  int mostPages_;
  int rows_ = 0;
};

// The printer's interpreter of the ESC/P subset this system sends.
class Printer {
 public:
  Printer(std::string_view bytes, int dpi, std::vector<uint8_t>& pixels)
      : bytes_(bytes), paper_(dpi, pixels) {}

  // The paper's width and height.
  std::pair<int, int> print() {
    if (!paper_.lineFits(kPageTopUnits)) {
      refuse(0, "the first line runs past " + paper_.pageLimitText());
    }
    while (pos_ < bytes_.size()) {
      // Kept as the offset for errors, which therefore point at the ESC that opens a sequence and
      // not at the argument that failed.
      const size_t start = pos_;
      const uint8_t b = next(start);
      if (b == '\r') {
        x_ = 0;
      } else if (b == '\n') {
        lineFeed(start);
      } else if (b == kEsc) {
        command(start);
      } else if (b < 0x20) {
        refuse(start, "unknown control code " + hexByte(b));
      } else {
        character(b);
      }
    }
    paper_.reachRow(paper_.px(kPageTopUnits + y_));
    return paper_.wholePages();
  }

 private:
  uint8_t next(size_t sequenceStart) {
    if (pos_ >= bytes_.size()) {
      throw PrintoutError(sequenceStart,
                          "the stream ends inside the control sequence at byte offset " +
                              std::to_string(sequenceStart));
    }
    return static_cast<uint8_t>(bytes_[pos_++]);
  }

  [[noreturn]] void refuse(size_t start, const std::string& what) const {
    throw PrintoutError(start, what + " at byte offset " + std::to_string(start));
  }

  void command(size_t start) {
    const uint8_t c = next(start);
    switch (c) {
      case '@':
        // The reset touches style and spacing only; the head and the paper stay where they are.
        bold_ = false;
        underline_ = false;
        spacing_ = kLineUnits;
        return;
      case 'E':
        bold_ = true;
        return;
      case 'F':
        bold_ = false;
        return;
      case '-': {
        const uint8_t n = next(start);
        // The setting may come as a binary 0 or 1 or as the ASCII digit.
        if (n != 0 && n != 1 && n != '0' && n != '1') {
          refuse(start, "unknown underline setting ESC \"-\" " + describeByte(n));
        }
        underline_ = n == 1 || n == '1';
        return;
      }
      case '2':
        spacing_ = kLineUnits;
        return;
      case '3':
        // Taken directly as units, 0 to 255. With 0 a line feed only returns the head, and the
        // next line prints over this one.
        spacing_ = next(start);
        return;
      case '*':
        bitImage(start);
        return;
      default:
        refuse(start, "unknown control sequence ESC " + describeByte(c));
    }
  }

  // As on the printer, a line feed also brings the print head back to column 0.
  void lineFeed(size_t start) {
    x_ = 0;
    // Refusing at the limit also keeps y_ bounded, as one feed adds at most 255 units.
    y_ += spacing_;
    if (!paper_.lineFits(kPageTopUnits + y_)) {
      refuse(start, "the paper is fed past " + paper_.pageLimitText());
    }
    paper_.reachRow(paper_.px(kPageTopUnits + y_));
  }

  void character(uint8_t code) {
    // Both edges are converted from units, so neighbouring cells meet without gaps even where
    // their widths differ: at 96 dpi the first two cells span pixels 10 to 19 and 19 to 29.
    const int left = paper_.px(kPageLeftUnits + x_);
    const int right = paper_.px(kPageLeftUnits + x_ + kCharacterUnits);
    const int top = paper_.px(kPageTopUnits + y_);
    const int bottom = paper_.px(kPageTopUnits + y_ + kLineUnits);
    const int width = right - left;
    const int height = bottom - top;
    const Glyph& glyph = glyphs()[code];
    const uint8_t ink = bold_ ? kStrongInk : kTextInk;
    const int thicken = bold_ ? paper_.boldShift() : 0;
    for (int gy = 0; gy < 16; ++gy) {
      for (int gx = 0; gx < 8; ++gx) {
        if (!(glyph[gy] & (0x80 >> gx))) continue;
        // Multiplying before dividing spreads the remainder over the glyph: in a cell 10 pixels
        // wide, columns 3 and 7 get two pixels and the others one. Bold extends each dot to the
        // right only.
        paper_.inkPixels(left + gx * width / 8, top + gy * height / 16,
                         left + (gx + 1) * width / 8 + thicken, top + (gy + 1) * height / 16, ink);
      }
    }
    if (underline_) {
      paper_.inkUnits(kPageLeftUnits + x_, kPageTopUnits + y_ + kUnderlineTop,
                      kPageLeftUnits + x_ + kCharacterUnits,
                      kPageTopUnits + y_ + kUnderlineTop + kUnderlineUnits, ink);
    }
    // There is no wrapping; text past the right edge is clipped while the head moves on.
    x_ += kCharacterUnits;
  }

  static int columnUnits(uint8_t mode) {
    if (mode == 32) return 3;  // 60 columns per inch
    if (mode == 38) return 2;  // 90
    if (mode == 39) return 1;  // 180
    return 0;
  }

  // ESC "*" m nL nH and three bytes per column, top pin in the first byte's high bit.
  void bitImage(size_t start) {
    const uint8_t mode = next(start);
    const int width = columnUnits(mode);
    if (width == 0) refuse(start, "unknown bit-image mode ESC \"*\" " + describeByte(mode));
    // Read in a statement of its own because the operands of + have no fixed evaluation order, and
    // the low byte must be consumed first. Bytes 44 and 1 give 300 columns.
    const int low = next(start);
    const int columns = low + 256 * next(start);
    for (int column = 0; column < columns; ++column) {
      uint32_t pins = next(start);
      pins = (pins << 8) | next(start);
      pins = (pins << 8) | next(start);
      const int x = kPageLeftUnits + x_ + column * width;
      for (int pin = 0; pin < kPinsPerBand; ++pin) {
        if (!(pins & (0x800000u >> pin))) continue;
        const int y = kPageTopUnits + y_ + pin;
        // A dot is one unit high but as wide as its column, so in mode 32 it covers three units
        // and adjacent columns touch.
        paper_.inkUnits(x, y, x + width, y + 1, kStrongInk);
      }
    }
    // Text after the image continues to its right; moving below the band takes a line feed.
    x_ += columns * width;
  }

  std::string_view bytes_;
  size_t pos_ = 0;
  Paper paper_;
  int x_ = 0;  // print head position from column 0, units
  int y_ = 0;  // paper position from the first print line, units
  int spacing_ = kLineUnits;
  bool bold_ = false;
  bool underline_ = false;
};

}  // namespace

PrintoutError::PrintoutError(size_t offset, const std::string& what)
    : std::runtime_error(what), offset_(offset) {}

int unitsToPixels(int units, int dpi) {
  // Adding half the divisor rounds to the nearest pixel for positions from 0 up, and the 64-bit
  // product keeps large positions from overflowing.
  return static_cast<int>((static_cast<int64_t>(units) * dpi + kPrinterUnitsPerInch / 2) /
                          kPrinterUnitsPerInch);
}

void printOnto(PrintoutPaper& paper, std::string_view bytes, int dpi) {
  // Zeroed before printing, since a PrintoutError skips the assignment below while grey may
  // already hold part of the paper.
  paper.width = paper.height = 0;
  std::tie(paper.width, paper.height) = Printer(bytes, dpi, paper.grey).print();
}

RgbImage renderPrintout(std::string_view bytes, int dpi) {
  PrintoutPaper paper;
  printOnto(paper, bytes, dpi);
  RgbImage out;
  out.width = paper.width;
  out.height = paper.height;
  out.rgb.resize(paper.grey.size() * 3);
  for (size_t i = 0; i < paper.grey.size(); ++i) {
    out.rgb[3 * i] = out.rgb[3 * i + 1] = out.rgb[3 * i + 2] = paper.grey[i];
  }
  return out;
}

}  // namespace pk
