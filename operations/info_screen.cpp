/*
 * Holds two separate user actions: showing a fixed page of information and making a new directory
 * for a run. The page covers part of the text screen and puts the old contents back after a key.
 * The directory is made below the one the user walks to, and run.dataDirectory changes only once
 * it exists, so a failure keeps the earlier choice.
 */
#include "operations/info_screen.h"

#include <string>

#include "base/cp437.h"
#include "core/run_directory.h"
#include "platform/machine.h"
#include "ui/dialogs.h"
#include "ui/file_selector.h"

namespace pk {
namespace {

constexpr uint8_t kInfoAttr = 0x3E;
constexpr int kTextColumn = 17;

// The row counts from the top of the screen, not of the box: the frame starts at row 4, so row 5
// is the first inside it.
struct InfoLine {
  int row;
  const char* text;
};

// The rows of the box; 8, 13 to 14 and 16 to 21 name the program, its makers as a group
// and its licence.
constexpr InfoLine kInfoLines[] = {
    {5, "     U r h e b e r i n f o r m a t i o n"},
    {7, "            Autor des Programmes:"},
    {8, "   die Entwicklergemeinschaft von polariskop"},
    {10, " Für Hinweise zur Verbesserung des Programmes"},
    {11, "       ist der Autor jederzeit dankbar."},
    {13, " Freie Software: GNU General Public License,"},
    {14, " Version 2 oder (nach Wahl) jede spätere."},
    {16, " polariskop - Strahldurchrechnung am"},
    {17, " Savartschen Polariskop"},
    {18, " Weitergabe und Änderung sind unter den"},
    {19, " Bedingungen der Lizenz erlaubt; das Programm"},
    {20, " wird OHNE JEDE GEWÄHRLEISTUNG verbreitet."},
    {21, " SPDX-License-Identifier: GPL-2.0-or-later"},
    {23, "        weiter mit beliebiger Taste"},
};

std::string withoutSurroundingBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  // A text of blanks alone has no first character to cut from and becomes empty. Otherwise "  ab "
  // has its first at 2 and last at 3, so two characters are kept.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void showInfoScreen(Machine& machine) {
  TextScreen& screen = machine.text();
  screen.saveRect(15, 4, 52, 22);
  screen.drawFrameBox(15, 4, 50, 21, kInfoAttr, 4, 1);
  for (const InfoLine& line : kInfoLines) {
    screen.writeText(kTextColumn, line.row, cp437(line.text), kInfoAttr);
  }
  machine.readKeyWait();
  // Must name the same rectangle as the save above.
  screen.restoreRect(15, 4, 52, 22);
}

void createDirectory(Machine& machine, RunState& run) {
  walkToDirectory(
      machine, cp437("In welchem Verzeichnis soll ein neues Verzeichnis erstellt werden?"), "*.*");
  FileSystem& files = machine.fileSystem();
  // Read after the walk, because the selector leaves its choice as the current directory.
  std::string path = dataDirectoryOf(files.currentDirectory());
  // Blanks around the typed name would only make a directory hard to tell apart.
  const std::string name = withoutSurroundingBlanks(
      cp437ToUtf8(inputTextBox(machine, cp437("Name des neuen Verzeichnisses ?"), 12)));
  path += "/" + name;
  // The empty name is tested first, so makeDirectory is never given the parent path with just a
  // slash behind it.
  if (name.empty() || !files.makeDirectory(path)) {
    showMessageBox(machine, cp437("Verzeichnis kann nicht erzeugt werden!"), 2.0f);
    return;
  }
  run.dataDirectory = path;
}

}  // namespace pk
