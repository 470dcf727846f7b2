#pragma once
// Choosing a stored run's data directory: the file selector, the graphics screen, the
// check for raster.dat and paramet.dat (missing ones end the program) and opening both.
#include <string>
#include <vector>

namespace pk {

class Machine;
struct ProgramState;

void selectDataDirectory(Machine& machine, ProgramState& state);

// The two boxes and the file selector that every stored-run reader starts with; the
// current directory the selector leaves becomes the data directory.
void askForDataDirectory(Machine& machine, ProgramState& state);

// Makes the current directory the data directory, without a trailing separator (the root
// becomes the empty path, so that field paths hold exactly one separator).
void takeCurrentDirectoryAsDataDirectory(Machine& machine, ProgramState& state);

// A field's path: the data directory, one separator, the file name.
std::string dataFieldPath(const ProgramState& state, const std::string& fileName);

// Whether the data directory holds the field as a regular file (a directory or device of
// that name does not count).
bool hasDataField(Machine& machine, const ProgramState& state, const std::string& fileName);

// The data fields a reader needs and the data directory lacks: their file names, and the
// lines that name them on the graphics screen.
struct MissingFields {
  std::vector<std::string> files;
  std::vector<std::string> lines;  // code page 437
  bool any() const { return !lines.empty(); }
};

// raster.dat and paramet.dat, those of them the data directory lacks, in this order.
MissingFields missingRunFields(Machine& machine, const ProgramState& state);

// Opens raster.dat and paramet.dat of the data directory and keeps their file numbers.
void openRunFields(Machine& machine, ProgramState& state);

// The lines of the missing fields, the bell, the abort lines, one key, and the end of the
// program.
[[noreturn]] void abortForMissingFields(Machine& machine, const MissingFields& missing);

// The line shown when paramet.dat cannot belong to a ray computation.
std::string damagedDirectoryText();

// Shows damagedDirectoryText on the graphics screen, waits for a key and closes all files;
// the caller then returns to the menu.
void reportDamagedDataDirectory(Machine& machine);

}  // namespace pk
