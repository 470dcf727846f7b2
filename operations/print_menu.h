#pragma once
// The print menu: heading, intensity image hardcopy and parameter block of a stored run.
#include <cstdint>

namespace pk {

class Machine;
struct RunState;

// The three sizes of the printed intensity image.
enum class PrintSize { Small, Medium, Large };

// The menu entries Drucken ▸ kleines, mittleres and großes Intensitätsbild.
void printIntensityImage(Machine& machine, RunState& run, PrintSize size);

// The whole printout of the stored run whose raster.dat and paramet.dat are open, with the
// graphics screen active. False when the printer stopped taking the text lines; the rest of
// the printout is then dropped.
bool printRunReport(Machine& machine, RunState& run, PrintSize size);

}  // namespace pk
