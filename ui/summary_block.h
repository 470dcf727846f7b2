#pragma once
// The computation summary block on the graphics screen.
#include "core/computation_summary.h"

namespace pk {

class Machine;

// Writes the block at the current text position of the graphics screen.
void printComputationSummary(Machine& machine, const SummaryValues& values);

}  // namespace pk
