#pragma once
// The menu entry Strahlrechnung: bundle dialog, data directory, the run and its displays.
namespace pk {

class Machine;
struct ProgramState;

void runRayComputation(Machine& machine, ProgramState& state);
// The directory dialog, then the graphics screen and the run's new data fields.
void prepareDataDirectory(Machine& machine, ProgramState& state);

}  // namespace pk
