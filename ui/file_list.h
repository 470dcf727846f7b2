#pragma once
// The entries of the file selector's grid (drives, directories, files) and the state the
// file dialogs share while one of them runs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pk {

class Machine;

// Kind codes: the first character of an entry's text, so the byte order of the texts puts
// drives before directories before files.
inline constexpr char kDriveEntry = 15;
inline constexpr char kDirectoryEntry = 16;
inline constexpr char kFileEntry = 32;

struct FileEntry {
  std::string text;  // the kind code and the 12-character form (code page 437)
  std::string name;  // the real name ("-C-" for a drive): what is entered, opened, returned
  char kind() const { return text.empty() ? '\0' : text[0]; }
};

// The grid of one dialog: its entries, and the window of grid rows shown when the list is
// taller than the screen.
struct FileList {
  std::vector<FileEntry> entries;
  int rows = 1;      // grid rows: the entries fill the six columns top to bottom
  int firstRow = 0;  // the first grid row on screen (0-based)
};

struct FileDialogState {
  int16_t writeMode = 0;  // 1 while the target file dialog uses the navigation loop
  char startDriveLetter = 'C';
  std::string driveLetters;
  int16_t driveCount = 0;
};

// The 12 characters a name takes in the grid: name part padded to 8, "." and the
// extension ("report  .txt"), a name without "." or ".." padded to 12. Files show in lower
// case, directories as the file system reports them. A name that does not fit the 8.3 form
// is shortened with "~" ("sehr_la~.opt"); the entry still keeps its real name. In a
// listing the shortened names also carry a number that tells them apart (collectEntries).
std::string twelveCharacterForm(std::string_view realName, char kind);
// True when the entry's 12 characters, blanks left out, spell its real name as it is.
bool showsRealName(const FileEntry& entry);
// The real name in code page 437, at most width characters: a longer one keeps its start
// and its end around a "~".
std::string realNameWithin(std::string_view realName, int width);
// What a cell shows: the 12 characters with the one between name and extension blanked.
std::string displayForm(const FileEntry& entry);

FileEntry driveEntry(char letter);
FileEntry directoryEntry(std::string_view realName);
FileEntry fileEntry(std::string_view realName);

// Ascending byte order of the whole entry texts (Shell sort); equal texts of different real
// names keep the real names' order.
void sortEntries(std::vector<FileEntry>& entries);

// Fills the list with the drives, the directories of the current directory and, in read
// mode, the files matching the pattern; shortened names numbered ("messun~1 opt",
// "messun~2 opt", ... in listing order), sorted. Returns the entry count.
int collectEntries(Machine& machine, const FileDialogState& state, FileList& list,
                   const std::string& pattern);

}  // namespace pk
