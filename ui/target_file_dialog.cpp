/*
 * Asks on the text screen for the name of a file to write and returns it in lower case, or kEscape
 * when the user gives up. selectTargetFile alternates between the name dialog and the file
 * browser, which share one dialog state and one file list, until the dialog returns something
 * other than "++". Within the dialog a name is typed, completed with the default extension and
 * probed; a bad name or a refused overwrite leads back to the input box. Each box saves the screen
 * area beneath it first and restores it afterwards.
 */
#include "base/cp437.h"
#include "base/text.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "ui/file_patterns.h"
#include "ui/file_selector.h"
#include "ui/menu_engine.h"

namespace pk {
namespace {

constexpr uint8_t kErrorBoxAttr = 0x4E;
constexpr uint8_t kAskBoxAttr = 0x70;
constexpr int kDoubleFrame = 4;
constexpr int kShadow = 1;
// Returned in place of a file name to ask for the browser, so it must be tested before an
// extension is added.
const std::string kSwitchToNavigation = "++";

// A typed name without "." takes the default extension; a final "." means none at all.
std::string withExtension(std::string name, const std::string& extension) {
  // With ".pas" as the extension, "TEST" becomes "TEST.pas", while "TEST." keeps its dot here and
  // loses it below.
  if (name.find('.') == std::string::npos) name += extension;
  const size_t dot = name.find('.');
  if (dot != std::string::npos && dot + 1 == name.size()) name.erase(dot);
  return name;
}

void refuseBadName(Machine& machine) {
  TextScreen& screen = machine.text();
  screen.drawFrameBox(27, 15, 27, 3, kErrorBoxAttr, kDoubleFrame, kShadow);
  screen.writeText(29, 16, cp437("Unzulässiger Dateiname!"), kErrorBoxAttr);
  machine.bell();
  int16_t extended = 0;
  getKey(machine, extended);
}

// True when the user agrees to overwrite the existing file (J or j).
bool agreesToOverwrite(Machine& machine) {
  TextScreen& screen = machine.text();
  screen.drawFrameBox(15, 15, 51, 5, kErrorBoxAttr, kDoubleFrame, kShadow);
  screen.writeText(17, 16, cp437("Eine Datei dieses Namens ist bereits vorhanden!"), kErrorBoxAttr);
  screen.writeText(17, 18, cp437("Soll sie überschrieben werden (j/<Taste>) ?"), kErrorBoxAttr);
  // setCursor takes the row first, unlike writeText: row 18, column 61, one blank after the
  // question that ends in column 59.
  screen.setCursor(18, 61);
  screen.showCursor(true);
  machine.bell();
  int16_t extended = 0;
  const std::string key = getKey(machine, extended);
  screen.showCursor(false);
  return extended == 0 && key == "j";
}

}  // namespace

std::string selectTargetFile(Machine& machine, const std::string& extensionPattern,
                             const std::string& listPattern) {
  const std::string e = normalizePattern(extensionPattern);
  // "*.pas" gives ".pas". The normalized pattern must contain a dot, since substr throws when find
  // returns npos.
  std::string extension = e.substr(e.find('.'));
  // A wildcard extension cannot complete a name, so there is no default then.
  if (extension == ".*") extension.clear();
  const std::string lp = normalizePattern(listPattern);
  machine.setTextMode();
  TextScreen& screen = machine.text();
  screen.setCursor(1, 1);
  screen.showCursor(false);
  screen.saveRect(1, 1, 80, 25);
  FileDialogState state;
  FileList list;
  std::string result;
  for (;;) {
    result = targetNameDialog(machine, state, extension, lp, list);
    if (result != kSwitchToNavigation) break;
    // Write mode is on only while browsing; the dialog runs with it off.
    state.writeMode = 1;
    browseFiles(machine, state, "*.*", list);
    state.writeMode = 0;
  }
  screen.restoreRect(1, 1, 80, 25);
  screen.setPrintColours(kLightGrey, kBlack);
  return result;
}

std::string targetNameDialog(Machine& machine, FileDialogState& state, const std::string& extension,
                             const std::string& listPattern, FileList& list) {
  listDrives(machine, state);
  state.startDriveLetter = machine.fileSystem().currentDrive();
  drawFileSelector(machine, state, list, listPattern);
  writeStatusLine(machine, "F2: Drive/Dir" + std::string(56, ' ') + "Esc: Exit");
  TextScreen& screen = machine.text();
  std::string name;
  bool accepted = false;
  while (!accepted) {
    name = askTargetName(machine, extension);
    if (name == kSwitchToNavigation || name == kEscape) return name;
    name = withExtension(name, extension);
    const FileSystem::OpenProbe result = probeOpen(machine, name);
    // Covers either message box: the larger is 51 x 5, and its shadow adds two columns and one
    // row.
    screen.saveRect(15, 15, 53, 6);
    if (result == FileSystem::OpenProbe::BadName) {
      refuseBadName(machine);
    } else if (result == FileSystem::OpenProbe::Opened) {
      accepted = agreesToOverwrite(machine);
    } else {
      // Neither bad nor opened: there is no existing file to ask about.
      accepted = true;
    }
    screen.restoreRect(15, 15, 53, 6);
  }
  return lowerCase(name);
}

std::string askTargetName(Machine& machine, const std::string& extension) {
  TextScreen& screen = machine.text();
  screen.saveRect(23, 15, 35, 6);
  screen.drawFrameBox(23, 15, 33, 5, kAskBoxAttr, kDoubleFrame, kShadow);
  screen.writeText(25, 16, cp437("Name des Files für Diskette: "), kAskBoxAttr);
  if (!extension.empty()) {
    screen.writeText(25, 17, "Standard-Extension: '*" + lowerCase(extension) + "'", kAskBoxAttr);
  }
  std::string name;
  // An empty entry only sounds the bell and prompts again, so callers never get an empty name.
  while (name.empty()) {
    screen.setPrintColours(kBlack, kLightGrey);
    screen.setCursor(18, 25);
    screen.showCursor(true);
    screen.print("> ");
    name = readNameField(machine);
    if (name.empty()) machine.bell();
  }
  screen.restoreRect(23, 15, 35, 6);
  return name;
}

FileSystem::OpenProbe probeOpen(Machine& machine, const std::string& name) {
  return machine.fileSystem().probeOpen(name);
}

}  // namespace pk
