#pragma once
// Operations on the optics data set: reset, system surfaces, fixed data, the entry, review
// and Savart plate dialogs, and the optics data files.
#include <cstdint>
#include <string_view>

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
// mode 0 lists the user surfaces only; mode 1 follows every box with changeSurfaceValue.
void reviewDataSet(Machine& machine, ProgramState& state, int16_t mode);
// One change in the group of key ("sa", "r", "dezentr", "bz" or "fh"), if the user wants it.
void changeSurfaceValue(Machine& machine, ProgramState& state, std::string_view key);
void decentreSavartPlate(Machine& machine, ProgramState& state);
void loadOpticsFile(Machine& machine, ProgramState& state);
void saveOpticsFile(Machine& machine, ProgramState& state);

}  // namespace pk
