#pragma once
// Choosing a stored run's data directory: the file selector, the graphics screen, the
// check for raster.dat and paramet.dat (missing ones end the program) and opening both.
namespace pk {

class Machine;
struct ProgramState;

void selectDataDirectory(Machine& machine, ProgramState& state);

}  // namespace pk
