#pragma once
// Choosing a stored run's data directory: the file selector, the graphics screen, the
// check for raster.dat and paramet.dat (missing ones end the program) and opening both.
#include <string>

namespace pk {

class Machine;
struct MissingFields;
struct RunState;

void selectDataDirectory(Machine& machine, RunState& run);

// The two boxes and the file selector that every stored-run reader starts with; the
// current directory the selector leaves becomes the data directory.
void askForDataDirectory(Machine& machine, RunState& run);

// Makes the current directory the data directory.
void takeCurrentDirectoryAsDataDirectory(Machine& machine, RunState& run);

// The lines of the missing fields, the bell, the abort lines, one key, and the end of the
// program.
[[noreturn]] void abortForMissingFields(Machine& machine, const MissingFields& missing);

// Shows damagedDirectoryText on the graphics screen, waits for a key and closes all files;
// the caller then returns to the menu.
void reportDamagedDataDirectory(Machine& machine);

}  // namespace pk
