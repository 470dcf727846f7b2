#pragma once
// The program: start-up, the main menu loop and the orderly exit.
#include <string>

namespace pk {

class Machine;
struct ProgramState;

// Start-up and the main loop; ends by throwing ProgramExit, the changed data set kept.
void runProgram(Machine& machine, ProgramState& state);
// The start state: one empty surface, one ring, the main menu, the start directory.
void startUp(Machine& machine, ProgramState& state);
void exitProgram(Machine& machine, ProgramState& state);

// The window's title while the main menu runs: the program's name, and the data set's once
// one has been entered, loaded or read ("polariskop — messung_lang_zwei.opt"), UTF-8.
std::string windowTitle(const std::string& dataSetName);

// Whether the data set is a usable one that differs from the one last loaded, saved or read
// as fixed data.
bool opticsChangedSinceKept(const ProgramState& state);
// At every end of the program (before an error end's last screen) and before the data set is
// cleared: a changed data set goes into a recovery file in the start directory
// (core/recovery_file.h), said on standard error and in the window's title. The kept set is
// the one later changes are measured against.
void keepChangedOptics(Machine& machine, ProgramState& state);

}  // namespace pk
