/*
 * Formatting is left to computationSummaryLines; here its lines go to the graphics screen in
 * order.
 */
#include "ui/summary_block.h"

#include "platform/machine.h"

namespace pk {

void printComputationSummary(Machine& machine, const SummaryValues& values) {
  for (const std::string& line : computationSummaryLines(values)) {
    machine.graphics().printLine(line);
  }
}

}  // namespace pk
