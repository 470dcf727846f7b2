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

}  // namespace pk
