// Placeholder until this piece is built.
#include "trace/computation_summary.h"

namespace pk {

void printComputationSummary(Machine&, const SummaryValues&) {}

}  // namespace pk
