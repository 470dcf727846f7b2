#pragma once
// Info screen and directory creation.
namespace pk {

class Machine;
struct RunState;

void showInfoScreen(Machine& machine);
void createDirectory(Machine& machine, RunState& run);

}  // namespace pk
