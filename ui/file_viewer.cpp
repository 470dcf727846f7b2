#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/text.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "ui/file_patterns.h"
#include "ui/file_selector.h"
#include "ui/menu_engine.h"
#include "ui/viewer_text.h"
#include "ui/viewer_window.h"

namespace pk {
namespace {

constexpr uint8_t kPageAttr = 0x1F;
constexpr uint8_t kHeaderAttr = 0x3F;
constexpr int kLineWidth = 80;
constexpr int kPageFull = 26;
constexpr int kPercentColumn = 72;
constexpr float kCannotOpenSeconds = 2.0f;

enum class ViewerStep { Continue, Quit, Restart };

// One pass through the file: the next screen row and the bytes counted so far.
struct FileView {
  Machine& machine;
  int64_t size = 0;
  ViewerEncoding encoding = ViewerEncoding::Bytes;
  int row = 2;
  int64_t shown = 0;
};

std::string percentText(const FileView& view) {
  const double percent =
      std::nearbyint(static_cast<double>(view.shown) * 100.0 / static_cast<double>(view.size));
  return " " + std::to_string(static_cast<int64_t>(percent)) + " %";
}

// The real name takes 12 cells, or more as far as the header then still ends before the
// percentage.
std::string headerText(const std::string& name, int64_t size) {
  const std::string rest = cp437("    Länge: ") + " " + std::to_string(size) +
                           " Bytes    Quit: Esc    " + '\x19' + "  PgDn  PgUp";
  const int room = std::max(12, kPercentColumn - 2 - static_cast<int>(rest.size()));
  std::string shown = realNameWithin(name, room);
  if (shown.size() < 12) shown = fitText(shown, 12);
  return fitText(" " + shown + rest, kLineWidth);
}

// A segment when the page is full waits for the key that decides how to go on.
ViewerStep showViewerSegment(FileView& view, const ViewerSegment& piece) {
  TextScreen& screen = view.machine.text();
  const std::string& segment = piece.cells;
  view.shown += piece.bytes + 2;
  if (view.row < kPageFull) {
    screen.writeText(1, view.row, segment, kPageAttr);
    ++view.row;
    return ViewerStep::Continue;
  }
  // A file whose length the file system does not tell (those of /proc read as 0 bytes long)
  // has no percentage.
  if (view.size > 0) screen.writeText(kPercentColumn, 1, percentText(view), kHeaderAttr);
  for (;;) {
    int16_t extended = 0;
    const std::string key = getKey(view.machine, extended);
    if (extended == 0) {
      if (key == kEscape) return ViewerStep::Quit;
      continue;
    }
    const char code = key.empty() ? '\0' : key[0];
    if (code == scan::kPageUp) return ViewerStep::Restart;
    if (code == scan::kDown) {
      screen.clearWindow(1, 2, 80, 24, kPageAttr, 1, 0);
      screen.writeText(1, 25, segment, kPageAttr);
      return ViewerStep::Continue;
    }
    if (code == scan::kPageDown) {
      screen.clearWindow(1, 2, 80, 24, kPageAttr, 0, 0);
      screen.writeText(1, 2, segment, kPageAttr);
      view.row = 3;
      return ViewerStep::Continue;
    }
  }
}

ViewerStep showViewerSegments(FileView& view, const std::vector<ViewerSegment>& segments) {
  for (const ViewerSegment& segment : segments) {
    const ViewerStep step = showViewerSegment(view, segment);
    if (step != ViewerStep::Continue) return step;
  }
  return ViewerStep::Continue;
}

// The file's lines as far as the user pages, each read in bounded parts.
ViewerStep showViewerLines(FileView& view, LineReader& reader) {
  ViewerLineParts parts(view.encoding, kLineWidth);
  ViewerStep step = ViewerStep::Continue;
  while (step == ViewerStep::Continue) {
    const std::optional<LinePart> part = reader.readLinePart(kViewerWindowBytes);
    if (!part) break;
    step = showViewerSegments(view, parts.segmentsOf(*part));
  }
  return step;
}

// After the last line: Escape leaves, PgUp starts again; other keys are ignored.
ViewerStep waitAtEnd(Machine& machine) {
  for (;;) {
    const std::string key = machine.readKeyWait();
    if (key == kEscape) return ViewerStep::Quit;
    if (key == std::string{'\0', scan::kPageUp}) return ViewerStep::Restart;
  }
}

std::string lastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void reportCannotOpen(Machine& machine) {
  showMessageBox(machine, cp437("Datei kann nicht geöffnet werden!"), kCannotOpenSeconds);
}

}  // namespace

void viewFile(Machine& machine, const std::string& name) {
  FileSystem& files = machine.fileSystem();
  const std::string path = files.resolve(name);
  LineReader reader;
  // Checked before the screen is saved, so the message box finds room on the stack.
  if (!reader.open(path)) {
    reportCannotOpen(machine);
    return;
  }
  TextScreen& screen = machine.text();
  screen.saveRect(1, 1, 80, 25);
  ViewerStep step = ViewerStep::Continue;
  do {
    if (step == ViewerStep::Restart && !reader.open(path)) {
      screen.restoreRect(1, 1, 80, 25);
      reportCannotOpen(machine);
      return;
    }
    FileView view{machine, std::max<int64_t>(files.fileSize(path), 0), viewerEncodingOf(path)};
    screen.clearWindow(1, 1, 80, 25, kPageAttr, 0, 0);
    screen.writeText(1, 1, headerText(lastComponent(name), view.size), kHeaderAttr);
    step = showViewerLines(view, reader);
    reader.close();
    if (step == ViewerStep::Continue) {
      screen.writeText(kPercentColumn, 1, " 100 %", kHeaderAttr);
      step = waitAtEnd(machine);
    }
  } while (step == ViewerStep::Restart);
  screen.restoreRect(1, 1, 80, 25);
}

}  // namespace pk
