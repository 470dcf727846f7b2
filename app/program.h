#pragma once
// The program: start-up, the main menu loop and the orderly exit.
namespace pk {

class Machine;
struct ProgramState;

// Start-up and the main loop; ends by throwing ProgramExit.
void runProgram(Machine& machine, ProgramState& state);
void exitProgram(Machine& machine, ProgramState& state);

}  // namespace pk
