#pragma once
// The program: start-up, the main menu loop and the orderly exit.
#include <string>

namespace pk {

class Machine;
struct ProgramState;

// Start-up and the main loop; ends by throwing ProgramExit.
void runProgram(Machine& machine, ProgramState& state);
// The start state: one empty surface, one ring, the main menu, the start directory.
void startUp(Machine& machine, ProgramState& state);
void exitProgram(Machine& machine, ProgramState& state);

// The main screen background: the desktop pattern, the title row and the data set name.
void redrawMainScreen(Machine& machine, const std::string& dataSetName);
// The data set name in its field of the title row (column 68). A name taken from a file
// name is file-system text and is shown in code page 437.
void showDataSetName(Machine& machine, const std::string& dataSetName);

}  // namespace pk
