/*
 * Runs a full-screen file selector that shows drives, directories and files in a grid and loops
 * until a file is chosen or the user leaves. browseFiles alternates between drawFileSelector,
 * which collects and paints the entries, and chooseEntry, which returns a code and a name saying
 * what to do next. Entries are numbered from 1 down the columns; list.rows and list.firstRow turn
 * a number into a screen position, so both must be set before painting. Drive and directory
 * changes act on the machine's file system and are not undone when the dialog closes.
 */
#include "ui/file_selector.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/text.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "ui/file_patterns.h"
#include "ui/menu_engine.h"

namespace pk {
namespace {

constexpr int kGridColumns = 6;
constexpr int kCellWidth = 12;
constexpr int kFirstGridRow = 4;
// Rows 4 to 23 hold entries, so the frame's bottom line is on row 24 at the lowest; a
// taller grid shows a window of its rows that follows the highlight.
constexpr int kMostShownRows = 20;
constexpr int kLastDesktopRow = 24;

constexpr uint8_t kGridAttr = 0x1F;
constexpr uint8_t kHeaderAttr = 0x3F;
constexpr uint8_t kHighlightAttr = 0x30;
constexpr uint8_t kDesktopAttr = 0x7F;
constexpr char kDesktopPattern = '\xB0';  // "░"
constexpr uint8_t kErrorBoxAttr = 0x4E;
constexpr uint8_t kAskBoxAttr = 0x70;
constexpr int kDoubleFrame = 4;
constexpr int kShadow = 1;
constexpr char kCarriageReturn = '\r';

// Rounds up, so 13 entries take 3 rows. The minimum of 1 keeps the divisions by list.rows valid
// for an empty list.
int gridRows(int count) {
  return std::max(1, (count + kGridColumns - 1) / kGridColumns);
}
int shownRows(const FileList& list) {
  return std::min(list.rows, kMostShownRows);
}
// Each column takes 13 places, the cell and its separator. With 3 rows, entry 4 starts the second
// column at 15.
int entryColumn(const FileList& list, int k) {
  return 2 + 13 * ((k - 1) / list.rows);
}

// The screen row of entry k, or 0 while its grid row lies outside the window.
int entryScreenRow(const FileList& list, int k) {
  // With 30 rows and firstRow 10, entry 45 is in grid row 14 and appears on screen row 8, while
  // entry 35 is in grid row 4 and gives 0.
  const int row = (k - 1) % list.rows - list.firstRow;
  return row >= 0 && row < shownRows(list) ? kFirstGridRow + row : 0;
}

void paintEntry(Machine& machine, const FileList& list, int k, uint8_t attr) {
  const int row = entryScreenRow(list, k);
  if (row != 0) machine.text().paintAttributes(entryColumn(list, k), row, kCellWidth, attr);
}

// The grid's inner rows with the entries of the window, and arrows in column 80 where the
// list goes on above or below.
void drawEntries(Machine& machine, const FileList& list) {
  TextScreen& screen = machine.text();
  const int shown = shownRows(list);
  const std::string middle =
      cp437("│            │            │            │            │            │            │ ");
  for (int row = kFirstGridRow; row < kFirstGridRow + shown; ++row) {
    // The text fills all 80 columns, so its last blank also erases an arrow left from an earlier
    // window position. Any highlight is overwritten too and has to be painted again afterwards.
    screen.writeText(1, row, middle, kGridAttr);
  }
  const int count = static_cast<int>(list.entries.size());
  for (int k = 1; k <= count; ++k) {
    const int row = entryScreenRow(list, k);
    if (row != 0) {
      screen.writeText(entryColumn(list, k), row, displayForm(list.entries[k - 1]), kGridAttr);
    }
  }
  if (list.firstRow > 0) screen.writeText(80, kFirstGridRow, cp437("↑"), kGridAttr);
  if (list.firstRow + shown < list.rows) {
    screen.writeText(80, kFirstGridRow + shown - 1, cp437("↓"), kGridAttr);
  }
}

// Moves the window so entry k is on screen; true when it moved.
bool keepOnScreen(FileList& list, int k) {
  const int row = (k - 1) % list.rows;
  const int before = list.firstRow;
  if (row < list.firstRow) list.firstRow = row;
  // Shifts by the least that is needed: with 20 rows shown from 0, grid row 25 gives a firstRow of
  // 6.
  if (row >= list.firstRow + shownRows(list)) list.firstRow = row - shownRows(list) + 1;
  return list.firstRow != before;
}

std::string statusText(const FileDialogState& state) {
  // Both texts are 78 characters long, so "Esc: Exit" stays in the same place in either mode.
  if (state.writeMode != 0) return std::string(69, ' ') + "Esc: Exit";
  return "F2: Extension    F3: View" + std::string(44, ' ') + "Esc: Exit";
}

// The status line's free middle, between the key hints and "Esc: Exit".
constexpr int kRealNameColumn = 31;
// Columns 31 to 66: the key hints end in column 26 and "Esc: Exit" starts in column 71.
constexpr int kRealNameWidth = 36;

// The real name of the highlighted entry where its cell does not show it as it is (a
// shortened name, other letter case, blanks); blank otherwise.
void writeHighlightedName(Machine& machine, const FileList& list, int sel) {
  // sel can lie one past the last entry when the listing holds nothing but drives, hence the check
  // before indexing.
  const bool listed = sel >= 1 && sel <= static_cast<int>(list.entries.size());
  const FileEntry* entry = listed ? &list.entries[sel - 1] : nullptr;
  const std::string name =
      entry != nullptr && !showsRealName(*entry) ? realNameWithin(entry->name, kRealNameWidth) : "";
  machine.text().writeText(kRealNameColumn, 25, fitText(name, kRealNameWidth), kHeaderAttr);
}

// Tries the start drive's current directory, then that drive's root, then "/", moving on only
// while the directory cannot be listed.
void returnToStartDrive(Machine& machine, const FileDialogState& state) {
  FileSystem& files = machine.fileSystem();
  files.setDrive(state.startDriveLetter);
  // A start drive whose own current directory cannot be read falls back to its top.
  if (!files.canList(files.currentDirectory())) {
    files.changeDirectory(files.driveRoot(state.startDriveLetter));
  }
  if (!files.canList(files.currentDirectory())) files.changeDirectory("/");
}

void showDriveNotReady(Machine& machine, const FileDialogState& state) {
  TextScreen& screen = machine.text();
  screen.saveRect(20, 15, 42, 7);
  screen.drawFrameBox(20, 15, 40, 6, kErrorBoxAttr, kDoubleFrame, kShadow);
  screen.writeText(22, 16, cp437("Laufwerk nicht bereit!"), kErrorBoxAttr);
  screen.writeText(22, 17, cp437("Diskette einlegen und Taste drücken."), kErrorBoxAttr);
  screen.writeText(22, 19, cp437("<Esc> - Zurück zum Ausgangslaufwerk"), kErrorBoxAttr);
  int16_t extended = 0;
  const std::string key = getKey(machine, extended);
  // Other keys just close the box, and checkDriveReady then tests the drive again. The extended
  // flag keeps a special key with the same code from counting as Escape.
  if (extended == 0 && key == kEscape) returnToStartDrive(machine, state);
  screen.restoreRect(20, 15, 42, 7);
}

void writeDirectoryHeader(Machine& machine) {
  TextScreen& screen = machine.text();
  // Blanks the whole row first, as a shorter path would leave the ends of a longer one standing.
  screen.writeText(1, 2, std::string(80, ' '), kHeaderAttr);
  std::string header = " " + cp437(machine.fileSystem().currentDirectory()) + " ";
  // A path too long for the row keeps its end, the part the user moved in.
  if (header.size() > 80) header = " ..." + header.substr(header.size() - 76);
  const int column = std::max(1, (80 - static_cast<int>(header.size())) / 2);
  screen.writeText(column, 2, header, kHeaderAttr);
}

// Capitals, blanks and ":" are not accepted, so a drive prefix cannot be typed into the field.
bool isNameFieldCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '?' || c == '.' ||
         c == '_';
}

}  // namespace

// The name selectFile returns is dropped: the result of this call is the current directory the
// user has moved to. Enter or Escape cuts each of the waits short.
void walkToDirectory(Machine& machine, std::string_view question, const std::string& pattern) {
  showMessageBox(machine, question, 2.0f);
  waitKeyOrTimeout(machine, 0.5f);
  showMessageBox(machine,
                 cp437("Bitte in das entsprechende Verzeichnis wechseln und <esc> drücken."), 3.0f);
  selectFile(machine, pattern);
}

// Returns the bare name of the chosen file, to be looked up in the directory that is current
// afterwards, or kEscape. The pattern goes through normalizePattern, so "opt" means "*.opt" here.
std::string selectFile(Machine& machine, const std::string& pattern) {
  machine.setTextMode();
  TextScreen& screen = machine.text();
  screen.saveRect(1, 1, 80, 25);
  FileDialogState state;
  FileList list;
  const std::string result = browseFiles(machine, state, normalizePattern(pattern), list);
  screen.restoreRect(1, 1, 80, 25);
  screen.setPrintColours(kLightGrey, kBlack);
  return result;
}

std::string browseFiles(Machine& machine, FileDialogState& state, const std::string& pattern,
                        FileList& list) {
  TextScreen& screen = machine.text();
  FileSystem& files = machine.fileSystem();
  screen.setCursor(1, 1);
  screen.showCursor(false);
  std::string name;
  bool redraw = true;
  std::string currentPattern = pattern;
  // Must come before the first drawing, because collectEntries builds the drive entries from
  // state.driveLetters. The start drive is likewise noted before the user can change it, for
  // returnToStartDrive to go back to.
  listDrives(machine, state);
  state.startDriveLetter = files.currentDrive();
  int count = 0;
  for (;;) {
    if (redraw) count = drawFileSelector(machine, state, list, currentPattern);
    // Gets the caller's pattern, not currentPattern, so the default offered by F2 stays the same
    // whatever was typed before.
    const int16_t code = chooseEntry(machine, state, list, count, pattern, name);
    redraw = true;
    if (code == kDirectoryEntry) {
      if (!files.changeDirectory(name)) machine.bell();
      // A pattern typed with F2 lasts until the next drive or directory choice, which brings back
      // the caller's, even if the change of directory failed.
      currentPattern = pattern;
    } else if (code == kDriveEntry) {
      // A drive entry's name has the form "-C-", so the letter is at index 1.
      files.setDrive(name[1]);
      currentPattern = pattern;
    } else if (code == kNewPattern) {
      currentPattern = name;
    } else if (code == kLeaveDialog) {
      return kEscape;
    } else {
      redraw = false;
    }
    if (code == kFileEntry) return name;
  }
}

void listDrives(Machine& machine, FileDialogState& state) {
  state.driveLetters = machine.fileSystem().driveLetters();
  state.driveCount = static_cast<int16_t>(state.driveLetters.size());
}

void checkDriveReady(Machine& machine, const FileDialogState& state) {
  const FileSystem& files = machine.fileSystem();
  while (!files.canList(files.currentDirectory())) showDriveNotReady(machine, state);
}

int drawFileSelector(Machine& machine, const FileDialogState& state, FileList& list,
                     const std::string& pattern) {
  // Has to come first, since the header and the listing both read the current directory, and
  // Escape in the error box may change it.
  checkDriveReady(machine, state);
  writeDirectoryHeader(machine);
  const int count = collectEntries(machine, state, list, pattern);
  list.rows = gridRows(count);
  // A new listing starts at the top; chooseEntry moves the window if its first selection lies
  // lower.
  list.firstRow = 0;
  const int bottom = shownRows(list) + kFirstGridRow;
  TextScreen& screen = machine.text();
  screen.writeText(
      1, 3,
      cp437("┌────────────┬────────────┬────────────┬────────────┬────────────┬────────────┐ "),
      kGridAttr);
  drawEntries(machine, list);
  screen.writeText(
      1, bottom,
      cp437("└────────────┴────────────┴────────────┴────────────┴────────────┴────────────┘ "),
      kGridAttr);
  // Covers what a taller grid left below this one. With 20 rows shown, bottom is 24 and nothing
  // remains to fill.
  for (int row = bottom + 1; row <= kLastDesktopRow; ++row) {
    screen.writeText(1, row, std::string(80, kDesktopPattern), kDesktopAttr);
  }
  return count;
}

void writeStatusLine(Machine& machine, const std::string& text) {
  machine.text().writeText(1, 25, fitText(" " + text, 80), kHeaderAttr);
  machine.text().paintAttributes(1, 25, 80, kHeaderAttr);
}

// Returns the kind code of the entry chosen with Enter, kNewPattern or kLeaveDialog. name holds
// the entry's real name or the new pattern in the first two cases; on Escape it is left unchanged.
int16_t chooseEntry(Machine& machine, const FileDialogState& state, FileList& list, int count,
                    const std::string& pattern, std::string& name) {
  // An empty list counts as one place, so the clamp below has a valid range from 1 to 1.
  if (count == 0) count = 1;
  list.rows = gridRows(count);
  const std::string status = statusText(state);
  writeStatusLine(machine, status);
  // The highlight starts on the first entry after the drives. If there are only drives, this is
  // one past the end, and Enter leaves the dialog until a special key has brought sel back into
  // range.
  int sel = state.driveCount + 1;
  int shownSel = sel;
  if (keepOnScreen(list, sel)) drawEntries(machine, list);
  paintEntry(machine, list, sel, kHighlightAttr);
  const int listed = static_cast<int>(list.entries.size());
  for (;;) {
    if (sel != shownSel) {
      paintEntry(machine, list, shownSel, kGridAttr);
      // The highlight is painted after this, because drawEntries writes the cells in the plain
      // grid colour.
      if (keepOnScreen(list, sel)) drawEntries(machine, list);
      paintEntry(machine, list, sel, kHighlightAttr);
      shownSel = sel;
    }
    writeHighlightedName(machine, list, sel);
    int16_t extended = 0;
    const std::string key = getKey(machine, extended);
    if (extended == 0) {
      if (key.size() == 1 && key[0] == kCarriageReturn) {
        if (sel > listed) {
          name = kEscape;
          return kLeaveDialog;
        }
        name = list.entries[sel - 1].name;
        return list.entries[sel - 1].kind();
      }
      if (key == kEscape) return kLeaveDialog;
      machine.bell();
      continue;
    }
    // Also blanks the real name in the middle of the line, which writeHighlightedName fills in
    // again on the next pass.
    writeStatusLine(machine, status);
    const char code = key.empty() ? '\0' : key[0];
    const int rows = list.rows;
    if (code == scan::kUp) {
      --sel;
    } else if (code == scan::kDown) {
      ++sel;
    } else if (code == scan::kLeft) {
      // One column is list.rows entries. With 13 entries in 3 rows, Right from entry 12 gives 15,
      // which the clamp turns into 13.
      sel -= rows;
    } else if (code == scan::kRight) {
      sel += rows;
    } else if (code == scan::kHome || code == scan::kPageUp) {
      sel = 1;
    } else if (code == scan::kEnd || code == scan::kPageDown) {
      sel = count;
    } else if (code == scan::kF2 && state.writeMode == 0) {
      // A cancelled question falls through to the clamp, and the selection stays where it was.
      const std::string answer = askPattern(machine, pattern);
      if (answer != kEscape) {
        name = answer;
        return kNewPattern;
      }
    } else if (code == scan::kF3 && state.writeMode == 0) {
      if (sel <= listed && list.entries[sel - 1].kind() == kFileEntry) {
        // The grid is not redrawn after this call, so viewFile has to leave the screen as it found
        // it.
        viewFile(machine, list.entries[sel - 1].name);
      } else {
        machine.bell();
      }
    } else {
      machine.bell();
    }
    sel = std::clamp(sel, 1, count);
  }
}

std::string askPattern(Machine& machine, const std::string& pattern) {
  TextScreen& screen = machine.text();
  screen.saveRect(26, 15, 29, 7);
  screen.drawFrameBox(26, 15, 27, 6, kAskBoxAttr, kDoubleFrame, kShadow);
  screen.writeText(28, 16, "z.B. *.exe ,  a*.??b", kAskBoxAttr);
  const std::string standard = "Standard: " + parsePattern(pattern);
  screen.writeText(28, 17, standard, kAskBoxAttr);
  // Right-aligned under the line above: "Standard: *.opt" has 15 characters and ends in column 42,
  // and "<Enter>" fills columns 36 to 42.
  screen.writeText(static_cast<int>(standard.size()) + 21, 18, "<Enter>", kAskBoxAttr);
  screen.setPrintColours(kBlack, kLightGrey);
  // Row 19, column 28: the order is the reverse of writeText's.
  screen.setCursor(19, 28);
  screen.showCursor(true);
  screen.print("Kennung: ");
  std::string answer = readNameField(machine);
  if (answer.empty()) answer = pattern;
  // Escape must skip the parser, which would turn it into "*.*". Unlike the caller's pattern,
  // typed text without a dot is a name: "opt" gives "opt.*".
  if (answer != kEscape) answer = parsePattern(answer);
  screen.restoreRect(26, 15, 29, 7);
  return answer;
}

// The field starts wherever the cursor stands on entry, so the prompt must be printed first. Keys
// that are not accepted are ignored without a tone, and there is no key to delete a single
// character.
std::string readNameField(Machine& machine) {
  TextScreen& screen = machine.text();
  const int row = screen.cursorRow();
  const int column = screen.cursorCol();
  std::string text;
  int count = 0;
  for (;;) {
    int16_t extended = 0;
    const std::string key = getKey(machine, extended);
    if (key.size() != 1) continue;
    const char c = key[0];
    if (extended != 0) {
      if (c != scan::kF2) continue;
      // "+" ends a part in parsePattern, so this text comes out as "*.*": pressing F2 again asks
      // for all files.
      text = "++";
      break;
    }
    if (isNameFieldCharacter(c)) {
      // Twelve characters hold a full 8.3 name with its dot. A thirteenth is dropped and ends the
      // input as Enter would.
      if (++count == 13) break;
      screen.print(key);
      text += c;
    } else if (c == kCarriageReturn) {
      break;
    } else if (key == kEscape) {
      // The first Escape empties a filled field and a second one cancels. count is reset with the
      // text, so the full twelve characters are available again.
      if (text.empty()) {
        text = kEscape;
        break;
      }
      screen.setCursor(row, column);
      screen.print(std::string(text.size(), ' '));
      screen.setCursor(row, column);
      text.clear();
      count = 0;
    }
  }
  screen.showCursor(false);
  return text;
}

}  // namespace pk
