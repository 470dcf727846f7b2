#pragma once
// The full-screen file dialogs (module FILE): choose a file or a directory to read, name a
// file to write, view a text file. Results are names relative to the current directory the
// dialog leaves behind, or the single character Escape.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/file_system.h"
#include "ui/file_list.h"

namespace pk {

class Machine;

std::string selectFile(Machine& machine, const std::string& pattern);
std::string selectTargetFile(Machine& machine, const std::string& extensionPattern,
                             const std::string& listPattern);
void viewFile(Machine& machine, const std::string& name);
// Asks where to go (question for 2 s), tells the user to walk there and press Esc, and runs
// the selector with the pattern; the directory it leaves current is the one meant.
void walkToDirectory(Machine& machine, std::string_view question, const std::string& pattern);

// The pieces of the dialogs.

// Scan codes of the extended keys the dialogs use.
namespace scan {
inline constexpr char kF2 = 0x3C;
inline constexpr char kF3 = 0x3D;
inline constexpr char kHome = 0x47;
inline constexpr char kUp = 0x48;
inline constexpr char kPageUp = 0x49;
inline constexpr char kLeft = 0x4B;
inline constexpr char kRight = 0x4D;
inline constexpr char kEnd = 0x4F;
inline constexpr char kDown = 0x50;
inline constexpr char kPageDown = 0x51;
}  // namespace scan

// Result codes of chooseEntry besides the kind codes 15, 16 and 32.
inline constexpr int16_t kNewPattern = -2;
inline constexpr int16_t kLeaveDialog = -3;

// The navigation loop: the real name of the chosen file, or Escape.
std::string browseFiles(Machine& machine, FileDialogState& state, const std::string& pattern,
                        FileList& list);
void listDrives(Machine& machine, FileDialogState& state);
// Waits, with the "Laufwerk nicht bereit!" box, until the current directory can be listed.
void checkDriveReady(Machine& machine, const FileDialogState& state);
// Row 2 with the current directory, the grid with the entries, the desktop below it.
int drawFileSelector(Machine& machine, const FileDialogState& state, FileList& list,
                     const std::string& pattern);
// Moves the highlight until a choice: the kind code of the entry (name = its real name),
// kNewPattern (name = the pattern) or kLeaveDialog (name = Escape).
int16_t chooseEntry(Machine& machine, const FileDialogState& state, FileList& list, int count,
                    const std::string& pattern, std::string& name);
// The extension box: a new pattern in its 8.3 form, or Escape.
std::string askPattern(Machine& machine, const std::string& pattern);
// The name and pattern field at the cursor: at most 12 characters, "++" (F2), Escape, or
// empty.
std::string readNameField(Machine& machine);
// Row 25: " " and the text, 80 cells in 0x3F.
void writeStatusLine(Machine& machine, const std::string& text);

std::string targetNameDialog(Machine& machine, FileDialogState& state, const std::string& extension,
                             const std::string& listPattern, FileList& list);
std::string askTargetName(Machine& machine, const std::string& extension);
FileSystem::OpenProbe probeOpen(Machine& machine, const std::string& name);

}  // namespace pk
