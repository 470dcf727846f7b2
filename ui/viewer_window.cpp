#include "ui/viewer_window.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace pk {
namespace {

// The bytes of a character at the end of text that its lead byte says go on past the end.
size_t cutCharacterBytes(std::string_view text) {
  for (size_t back = 1; back <= std::min<size_t>(3, text.size()); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

ViewerEncoding viewerEncodingOf(const std::string& absolutePath) {
  std::ifstream in(absolutePath, std::ios::binary);
  if (!in) return ViewerEncoding::Bytes;
  std::string prefix(kViewerWindowBytes, '\0');
  in.read(prefix.data(), static_cast<std::streamsize>(prefix.size()));
  if (in.bad()) return ViewerEncoding::Bytes;
  prefix.resize(static_cast<size_t>(in.gcount()));
  const bool wholeFile = in.peek() == std::ifstream::traits_type::eof();
  Utf8Check check;
  check.feed(prefix);
  const bool utf8 = wholeFile ? check.valid() : !check.broken();
  return utf8 ? ViewerEncoding::Utf8 : ViewerEncoding::Bytes;
}

std::vector<ViewerSegment> ViewerLineParts::segmentsOf(const LinePart& part) {
  std::string text = std::move(pending_) + part.text;
  pending_.clear();
  if (part.lineEnds) return viewerSegments(text, encoding_, width_);
  // A character that the part cuts waits whole for the rest of it.
  const size_t cut = encoding_ == ViewerEncoding::Utf8 ? cutCharacterBytes(text) : 0;
  const std::string_view shown = std::string_view(text).substr(0, text.size() - cut);
  std::vector<ViewerSegment> segments = viewerSegments(shown, encoding_, width_);
  const auto lastBytes = static_cast<size_t>(segments.back().bytes);
  const size_t waiting = lastBytes <= kViewerWindowBytes ? lastBytes : 0;
  pending_ = text.substr(shown.size() - waiting);
  if (waiting > 0 || shown.empty()) segments.pop_back();
  return segments;
}

}  // namespace pk
