#pragma once
// The 80 x 25 colour text screen: cells of a code page 437 character and an attribute
// (background * 16 + foreground), the saved-rectangle stack and the text cursor.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pk {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
};

// The 16 standard text colours.
enum TextColour : uint8_t {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGrey,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite
};

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kStackBytes = 8192;
  static constexpr int kStackEntries = 15;

  TextScreen();

  // Direct cell drawing: runs continue on the next row past column 80; cells beyond
  // (80, 25) are dropped. None of these moves the cursor.
  void writeText(int col, int row, std::string_view text, uint8_t attr);
  void paintAttributes(int col, int row, int count, uint8_t attr);
  void drawFrameBox(int col, int row, int width, int height, uint8_t attr, int style, int shadow);
  void clearWindow(int col, int row, int width, int height, uint8_t attr, int lines, int direction);
  void saveRect(int col, int row, int width, int height);
  void restoreRect(int col, int row, int width, int height);
  int savedDepth() const { return depth_; }

  // Clears the whole screen to blanks in light grey on black, cursor to (1, 1).
  void clear();

  Cell cell(int col, int row) const;
  uint8_t charAt(int col, int row) const { return cell(col, row).ch; }
  uint8_t attrAt(int col, int row) const { return cell(col, row).attr; }
  std::string rowText(int row) const;  // the 80 characters of a row, code page 437

  // Cursor-based output.
  void setCursor(int row, int col);
  void showCursor(bool visible) { cursorVisible_ = visible; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  void setPrintColours(int foreground, int background);
  uint8_t printAttribute() const { return printAttr_; }
  void print(std::string_view text);  // at the cursor in the print colours, advancing it

  const std::array<Cell, kColumns * kRows>& cells() const { return cells_; }

 private:
  static int indexOf(int col, int row) { return (row - 1) * kColumns + (col - 1); }
  void put(int index, uint8_t ch, uint8_t attr);
  void setAttr(int index, uint8_t attr);
  void refuseStackOperation(const char* what) const;

  std::array<Cell, kColumns * kRows> cells_;
  std::vector<uint8_t> stack_;
  std::array<int, kStackEntries + 1> stackStart_{};
  int depth_ = 0;
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  bool cursorVisible_ = false;
  uint8_t printAttr_ = 0x07;
};

}  // namespace pk
