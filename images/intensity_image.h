#pragma once
// The grey-level intensity image of a stored run.
#include <cstdint>

namespace pk {

class Machine;
struct ProgramState;

void showIntensityImage(Machine& machine, ProgramState& state);
// Draws raster.dat (open under rasterFile) as 16 grey levels; returns early on Esc.
void drawIntensityImage(Machine& machine, int16_t rasterFile, int32_t n);

}  // namespace pk
