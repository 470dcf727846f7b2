#pragma once
// The bundle dialog of a ray computation: radius, ring and point counts, the optional
// drawing of the grid, then the reflecting surface, the output form and the dimensioning.
namespace pk {

class Machine;
struct ProgramState;

// Asks until every answer is valid (there is no way to cancel) and returns with
// BundleGrid and RunOptions set and the main screen background on the text screen.
void setUpBundle(Machine& machine, ProgramState& state);
void askRunOptions(Machine& machine, ProgramState& state);

}  // namespace pk
