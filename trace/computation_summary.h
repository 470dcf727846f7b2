#pragma once
// The computation summary block: a run's system and computation parameters.
#include <cstdint>

namespace pk {

class Machine;

struct SummaryValues {
  double edge = 0;      // edge length of the receiver square, mm
  int32_t system = 0;   // system number
  float radius = 0;     // pupil radius of the bundle
  int16_t rings = 0;
  int16_t outer = 0;
  int32_t rays = 0;
  int16_t mirror = 0;
  int32_t n = 0;        // raster size
};

// Writes the block at the current text position of the graphics screen.
void printComputationSummary(Machine& machine, const SummaryValues& values);

}  // namespace pk
