#pragma once
// The menu entries on the optics data set: fixed data, the entry, review and Savart plate
// dialogs, and the optics data files.
#include <cstdint>
#include <string_view>

namespace pk {

class Machine;
struct OpticsDataSet;

void loadFixedData(Machine& machine, OpticsDataSet& optics);
void enterDataSet(Machine& machine, OpticsDataSet& optics);
// mode 0 lists the user surfaces only; mode 1 follows every box with changeSurfaceValue.
void reviewDataSet(Machine& machine, OpticsDataSet& optics, int16_t mode);
// One change in the group of key ("sa", "r", "dezentr", "bz" or "fh"), if the user wants it.
void changeSurfaceValue(Machine& machine, OpticsDataSet& optics, std::string_view key);
void decentreSavartPlate(Machine& machine, OpticsDataSet& optics);
// True when the data set was loaded from a file, or written into one.
bool loadOpticsFile(Machine& machine, OpticsDataSet& optics);
bool saveOpticsFile(Machine& machine, OpticsDataSet& optics);

}  // namespace pk
