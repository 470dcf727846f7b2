#pragma once
// How the file viewer turns a file's lines into screen cells. A file that is valid UTF-8
// (as far as ui/viewer_window.h looks) is shown by its characters, each as its code page 437
// cell (a mark where the page has none, tabs to the next multiple of eight cells); any
// other file byte for byte, as the page draws each byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pk {

enum class ViewerEncoding { Bytes, Utf8 };

// The cell shown for a character that code page 437 lacks: "■".
inline constexpr char kNoSuchCharacter = '\xFE';

// Checks a text piece by piece for valid UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF, no character cut off at the end.
class Utf8Check {
 public:
  void feed(std::string_view bytes);
  bool valid() const { return !broken_ && pending_ == 0; }
  bool broken() const { return broken_; }

 private:
  bool broken_ = false;
  int pending_ = 0;                         // continuation bytes still due
  unsigned char low_ = 0x80, high_ = 0xBF;  // the range the next continuation byte must be in
};

// A piece of a line as one screen row shows it: its cells and the file bytes it stands for.
struct ViewerSegment {
  std::string cells;
  int64_t bytes = 0;
};

// The line in segments of at most width cells (an empty line is one empty segment).
std::vector<ViewerSegment> viewerSegments(std::string_view line, ViewerEncoding encoding,
                                          size_t width);

}  // namespace pk
