#pragma once
// Operations on the optics data set: reset, system surfaces, fixed data, the entry, review
// and Savart plate dialogs, and the optics data files.
#include <cstdint>

namespace pk {

class Machine;
struct OpticsDataSet;
struct ProgramState;

void resizeSurfaceArrays(OpticsDataSet& optics);
void fillSystemSurfaces(OpticsDataSet& optics, int k);
// True when the data set has at least 10 surfaces; otherwise bell and the message box.
bool requireMeaningfulDataSet(Machine& machine, const ProgramState& state);
void resetAll(ProgramState& state);

void loadFixedData(Machine& machine, ProgramState& state);
void enterDataSet(Machine& machine, ProgramState& state);
void reviewDataSet(Machine& machine, ProgramState& state, int16_t mode);
void decentreSavartPlate(Machine& machine, ProgramState& state);
void loadOpticsFile(Machine& machine, ProgramState& state);
void saveOpticsFile(Machine& machine, ProgramState& state);

}  // namespace pk
