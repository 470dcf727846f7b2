#pragma once
// The file viewer's bounded window on a file: a line of any length arrives in parts of at most
// kViewerWindowBytes, and the encoding is decided on the file's first kViewerWindowBytes, so
// that viewing costs memory and time by what the screen shows, not by the file's size.
#include <cstddef>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "ui/viewer_text.h"

namespace pk {

inline constexpr size_t kViewerWindowBytes = size_t{64} << 10;

// A file whose first kViewerWindowBytes are valid UTF-8 (up to a character that the window
// cuts) is shown by its characters; a shorter file must be valid to its end. A file that cannot
// be read counts as bytes.
ViewerEncoding viewerEncodingOf(const std::string& absolutePath);

// The segments of a line that arrives in parts, the same as viewerSegments of the whole line
// gives: the last segment of a part whose line goes on may still grow, so its bytes wait for
// the next part. (A segment of more than kViewerWindowBytes, zero-width characters beyond its
// 80 cells, is taken as it stands.)
class ViewerLineParts {
 public:
  ViewerLineParts(ViewerEncoding encoding, size_t width) : encoding_(encoding), width_(width) {}
  std::vector<ViewerSegment> segmentsOf(const LinePart& part);

 private:
  ViewerEncoding encoding_;
  size_t width_;
  std::string pending_;  // the bytes of a segment that the next part may continue
};

}  // namespace pk
