#pragma once
// The print menu: heading, intensity image hardcopy and parameter block of a stored run.
#include <cstdint>

namespace pk {

class Machine;
struct RunState;

// 1 small, 2 medium, 3 large.
using PrintSize = int16_t;

// The menu entries Drucken ▸ kleines, mittleres and großes Intensitätsbild.
void printIntensityImage(Machine& machine, RunState& run, PrintSize size);

// The whole printout of the stored run whose raster.dat and paramet.dat are open, with the
// graphics screen active. False when the printer stopped taking the text lines; the rest of
// the printout is then dropped.
bool printRunReport(Machine& machine, RunState& run, PrintSize size);

}  // namespace pk
