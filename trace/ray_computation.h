#pragma once
// The menu entry Strahlrechnung: bundle dialog, data directory, the run and its displays.
namespace pk {

class Machine;
struct ProgramState;

void runRayComputation(Machine& machine, ProgramState& state);

}  // namespace pk
