#pragma once
// The menu entry Mittelung: 3 x 3 moving average of a stored intensity raster.
namespace pk {

class Machine;
struct RunState;

void averageRaster(Machine& machine, RunState& run);

}  // namespace pk
