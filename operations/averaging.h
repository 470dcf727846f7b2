#pragma once
// The menu entry Mittelung: 3 x 3 moving average of a stored intensity raster.
namespace pk {

class Machine;
struct RunState;

void averageRaster(Machine& machine, RunState& run);
// What the menu entry does once raster.dat and paramet.dat of the chosen directory are open:
// the averaging with its progress lines, the maximum and the normalised raster. The fields
// are closed afterwards.
void averageOpenRaster(Machine& machine, RunState& run);

}  // namespace pk
