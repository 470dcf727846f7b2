#pragma once
// Info screen and directory creation.
namespace pk {

class Machine;
struct ProgramState;

void showInfoScreen(Machine& machine);
void createDirectory(Machine& machine, ProgramState& state);

}  // namespace pk
